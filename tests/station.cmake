# The card station core: wizard, start-up, CRC table, library binding, discovery, programmer commands,
# card identification and the main window.
cw_add_test(station_core
  SOURCES app/wizard_test.cpp app/startup_test.cpp cards/crc_table_test.cpp
          station/port_discovery_test.cpp station/card_identity_test.cpp station/library_binding_test.cpp
          station/port_failure_test.cpp
  LIBS cwcore cardmaker_core)
add_dependencies(station_core vlplink cardseal)

cw_add_test(station_kp7 TIMEOUT 120
  SOURCES station/programmer_test.cpp station/port_session_test.cpp app/polling_test.cpp station/cli_test.cpp
  LIBS cwcore kp7sim_core cardmaker_core)
add_dependencies(station_kp7 vlplink cardwright-cli)

if(TARGET cwui)
  cw_add_test(station_window GUI TIMEOUT 60
    SOURCES station/window_test.cpp station/wait_cursor_test.cpp
    LIBS cwui Qt6::Test)
  add_dependencies(station_window vlplink cardseal)
  cw_add_test(station_window_kp7 GUI TIMEOUT 60
    SOURCES station/window_kp7_test.cpp
    LIBS cwui kp7sim_core cardmaker_core Qt6::Test)
  add_dependencies(station_window_kp7 vlplink)
endif()

# Replies that say OK without the bytes asked for, and replies that come after their command timed out.
cw_add_test(station_replies TIMEOUT 60 SOURCES station/short_reply_test.cpp station/late_reply_test.cpp
  LIBS cwcore kp7sim_core cardmaker_core)
add_dependencies(station_replies vlplink)

# The card the window shows stays true across writes, card changes and the SD update pages.
if(TARGET cwui)
  cw_add_test(station_card_truth GUI TIMEOUT 120
    SOURCES station/card_truth_window_test.cpp station/sim_card.cpp
    LIBS cwui kp7sim_core cardmaker_core Qt6::Test)
  add_dependencies(station_card_truth vlplink cardseal)
endif()
