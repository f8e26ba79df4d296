# Opening the log results window on a full card against filling an item-based list with the same cells.
if(TARGET cwui)
  add_executable(log_list_open ${CMAKE_CURRENT_LIST_DIR}/log_list_open.cpp)
  target_include_directories(log_list_open PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(log_list_open PRIVATE cwui)
endif()
