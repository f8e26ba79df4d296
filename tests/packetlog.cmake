# The packet log: decoders, the window's text helpers, cardwright-cli packet-log, the window, and the
# window opened by a packet-log upload from the simulated KP7.
set(PL ${CMAKE_CURRENT_LIST_DIR}/reports)
cw_add_test(packetlog_decode
  SOURCES ${PL}/packet_log_decode_test.cpp ${PL}/packet_log_text_test.cpp
  LIBS cwcore cardmaker_core)

cw_add_test(packetlog_cli SOURCES ${PL}/packet_log_cli_test.cpp LIBS cwcore cardmaker_core)
add_dependencies(packetlog_cli cardwright-cli)

if(TARGET cwui)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  cw_add_test(packetlog_window GUI TIMEOUT 120
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/reports/views/qt_test_main.cpp ${PL}/packet_log_window_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/station/sim_card.cpp ${PL}/packet_log_upload_window_test.cpp
    LIBS cwui kp7sim_core cardmaker_core Qt6::Test)
  add_dependencies(packetlog_window vlplink cardseal)
endif()
