# Bulk reads, verify mode, bar-code decoding, the download engine and the packet monitor log.

# Pure pieces, compiled in directly: no port, no threads.
cw_add_test(linkext_pure TIMEOUT 60 SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/linkext/barcode_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/linkext/monitor_format_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/linkext/verify_buffer_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/linkext/download_image_test.cpp
  ${CMAKE_SOURCE_DIR}/vlplink/barcode.cpp
  ${CMAKE_SOURCE_DIR}/vlplink/monitor_format.cpp
  ${CMAKE_SOURCE_DIR}/vlplink/verify_buffer.cpp
  ${CMAKE_SOURCE_DIR}/vlplink/download_image.cpp)

# The library over real ptys against the simulated programmer.
cw_add_test(linkext_pty_test TIMEOUT 240 SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/link/sim_fixture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/linkext/bulk_verify_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/linkext/monitor_log_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/linkext/download_test.cpp
  LIBS vlplink kp7sim_core)

# cardwright-cli download and --monitor, with the simulated programmer in the test process.
cw_add_test(linkext_cli_test TIMEOUT 120 SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/link/sim_fixture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/linkext/cli_download_test.cpp
  LIBS vlplink kp7sim_core)
add_dependencies(linkext_cli_test cardwright-cli)
