# The ground floor: the byte codec, the JSON writer and the CSV cell rule.
cw_add_test(base_test SOURCES base/bytes_test.cpp base/json_writer_test.cpp LIBS cwcore)
