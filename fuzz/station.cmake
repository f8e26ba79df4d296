# The station's own parser: the CRC table text.
cw_add_fuzzer(station_crc_table SOURCES station/crc_table_fuzz.cpp LIBS cwcore)
# Files the station reads from disk: a saved raw record file imported, an update-code file put into cards.
cw_add_fuzzer(station_log_import SOURCES station/log_import_fuzz.cpp LIBS cwcore ROUNDS 3000)
cw_add_fuzzer(station_update_code SOURCES station/update_code_fuzz.cpp LIBS cwcore ROUNDS 3000)
