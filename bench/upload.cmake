# Upload of a full 8190-record log card from kp7sim over a pty, against raw round trips of the same
# sizes in the same run; the upload runs on the programmer worker while the window's event loop is timed.
if(TARGET cwui)
  add_executable(full_card_upload ${CMAKE_CURRENT_LIST_DIR}/full_card_upload.cpp)
  target_include_directories(full_card_upload PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(full_card_upload PRIVATE cwui kp7sim_core cardmaker_core)
  add_dependencies(full_card_upload vlplink)
endif()
