# The station's own parser: the CRC table text.
cw_add_fuzzer(station_crc_table SOURCES station/crc_table_fuzz.cpp LIBS cwcore)
