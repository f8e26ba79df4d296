# The port map file that VLPLINK_PORTS names.
cw_add_fuzzer(portmap_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/portmap/port_map_fuzz.cpp LIBS vlportmap)
