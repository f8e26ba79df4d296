# Thread-sanitizer build only: the suppressions the window tests run with hide Qt's and glib's own
# races and nothing of ours. A small Qt program races on purpose from a QThread, and hands data over
# through ui/tsan_handover.h; the test runs it under tests/tsan-qt.supp.
if(CW_SANITIZE STREQUAL "thread" AND TARGET cwui)
  add_executable(tsan_race_probe tsan/race_probe.cpp)
  target_link_libraries(tsan_race_probe PRIVATE Qt6::Core)
  target_include_directories(tsan_race_probe PRIVATE ${CMAKE_SOURCE_DIR}/cardwright)
  cw_add_test(tsan_suppressions TIMEOUT 120 SOURCES tsan/suppressions_test.cpp)
  add_dependencies(tsan_suppressions tsan_race_probe)
endif()
