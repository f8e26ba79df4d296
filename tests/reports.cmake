cw_add_test(reports_decode_test
  SOURCES reports/log_record_test.cpp reports/stats_record_test.cpp reports/card_log_header_test.cpp
          reports/raw_record_file_test.cpp reports/log_csv_test.cpp base/file_bytes_test.cpp
  LIBS cwcore cardmaker_core)
cw_add_test(reports_notes_test SOURCES reports/note_data_test.cpp reports/calibration_series_test.cpp LIBS cwcore)
cw_add_test(reports_cli_test SOURCES reports/cli_test.cpp LIBS cwcore cardmaker_core)
add_dependencies(reports_cli_test cardwright-cli)
