# The card station core: wizard, start-up, CRC table, library binding, discovery, programmer commands,
# card identification and the main window.
cw_add_test(station_core
  SOURCES station/wizard_test.cpp station/startup_test.cpp station/crc_table_test.cpp
          station/port_discovery_test.cpp station/card_identity_test.cpp station/library_binding_test.cpp
  LIBS cwcore)
add_dependencies(station_core vlplink cardseal)

if(TARGET cwui)
  cw_add_test(station_window GUI TIMEOUT 60
    SOURCES station/window_test.cpp
    LIBS cwui Qt6::Test)
  add_dependencies(station_window vlplink cardseal)
endif()
