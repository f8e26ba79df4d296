set(RV ${CMAKE_CURRENT_LIST_DIR}/reports/views)
cw_add_test(reportviews_tables
  SOURCES ${RV}/gauge_scale_test.cpp ${RV}/transaction_stats_test.cpp ${RV}/stats_results_test.cpp
          ${RV}/log_csv_export_test.cpp
  LIBS cwcore)
if(TARGET cwui)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  cw_add_test(reportviews_windows GUI
    SOURCES ${RV}/qt_test_main.cpp ${RV}/twin_gauge_test.cpp ${RV}/select_dialogs_test.cpp
            ${RV}/log_results_test.cpp ${RV}/stats_windows_test.cpp
            ${RV}/file_filter_test.cpp ${RV}/app_icon_test.cpp ${RV}/window_fit_test.cpp
    LIBS cwui Qt6::Test)
  cw_add_test(reportviews_note_graph GUI
    SOURCES ${RV}/qt_test_main.cpp ${RV}/note_graph_windows_test.cpp
    LIBS cwui Qt6::Test)
endif()
cw_add_test(reportviews_cli SOURCES ${RV}/report_cli_test.cpp LIBS cwcore cardmaker_core)
add_dependencies(reportviews_cli cardwright-cli)
cw_add_test(reportviews_notes_cli SOURCES ${RV}/notes_cli_test.cpp LIBS cwcore cardmaker_core)
add_dependencies(reportviews_notes_cli cardwright-cli)
if(TARGET cwui)
  # The validator history window on a library the test fills by importing card maker files, and the main
  # window's button that opens it.
  cw_add_test(reportviews_history GUI TIMEOUT 120
    SOURCES ${RV}/qt_test_main.cpp ${RV}/validator_history_test.cpp ${RV}/history_entry_test.cpp
    LIBS cwui cardmaker_core Qt6::Test)
endif()
