# Bar-code decoder and the packet monitor log formatter.
cw_add_fuzzer(linkext_barcode SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/linkext/barcode_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/vlplink/barcode.cpp)
cw_add_fuzzer(linkext_monitor_format SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/linkext/monitor_format_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/vlplink/monitor_format.cpp)
