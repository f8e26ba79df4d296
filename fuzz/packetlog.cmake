cw_add_fuzzer(packet_log_vlp SOURCES ${CMAKE_CURRENT_LIST_DIR}/packetlog/packet_log_vlp_fuzz.cpp LIBS cwcore)
cw_add_fuzzer(packet_log_cctalk SOURCES ${CMAKE_CURRENT_LIST_DIR}/packetlog/packet_log_cctalk_fuzz.cpp LIBS cwcore)
cw_add_fuzzer(packet_log_mdb SOURCES ${CMAKE_CURRENT_LIST_DIR}/packetlog/packet_log_mdb_fuzz.cpp LIBS cwcore)
