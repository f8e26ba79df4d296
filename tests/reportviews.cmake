set(RV ${CMAKE_CURRENT_LIST_DIR}/reportviews)
cw_add_test(reportviews_tables
  SOURCES ${RV}/gauge_scale_test.cpp ${RV}/transaction_stats_test.cpp
  LIBS cwcore)
if(TARGET cwui)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  cw_add_test(reportviews_windows GUI
    SOURCES ${RV}/qt_test_main.cpp ${RV}/twin_gauge_test.cpp ${RV}/select_dialogs_test.cpp
    LIBS cwui Qt6::Test)
endif()
