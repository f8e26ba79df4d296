cw_add_fuzzer(log_record SOURCES ${CMAKE_CURRENT_LIST_DIR}/reports/fuzz_log_record.cpp LIBS cwcore)
cw_add_fuzzer(stats_record SOURCES ${CMAKE_CURRENT_LIST_DIR}/reports/fuzz_stats_record.cpp LIBS cwcore)
cw_add_fuzzer(raw_record_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/reports/fuzz_raw_record_file.cpp LIBS cwcore)
