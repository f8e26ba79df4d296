# A full 8 MiB packet-log card decoded and shown in the packet log window, against a plain memchr and
# hex-format pass over the same bytes; with the worst lateness of a 10 ms timer on the window thread.
if(TARGET cwui)
  add_executable(packet_log_view ${CMAKE_CURRENT_LIST_DIR}/packet_log_view.cpp)
  target_include_directories(packet_log_view PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(packet_log_view PRIVATE cwui cardmaker_core)
endif()
