# The record library on SQLite and on a PostgreSQL server the tests start themselves, and the library
# commands of cardwright-cli.
cw_add_test(library_store TIMEOUT 120
  SOURCES library/library_test.cpp library/postgres_server.cpp
  LIBS cw_library)

cw_add_test(library_cli TIMEOUT 180
  SOURCES library/cli_test.cpp library/postgres_server.cpp
  LIBS cwcore cardmaker_core)
add_dependencies(library_cli cardwright-cli)

cw_add_test(library_rows SOURCES library/library_rows_test.cpp LIBS cwcore cardmaker_core)

# Every upload and import of cardwright-cli and of the window goes into the library by itself.
cw_add_test(library_intake_cli TIMEOUT 180
  SOURCES station/sim_card.cpp library/intake_cli_test.cpp
  LIBS cwcore kp7sim_core cardmaker_core)
add_dependencies(library_intake_cli cardwright-cli)

if(TARGET cwui)
  cw_add_test(library_intake_window GUI TIMEOUT 120
    SOURCES station/sim_card.cpp library/intake_window_test.cpp
    LIBS cwui kp7sim_core cardmaker_core Qt6::Test)
  add_dependencies(library_intake_window vlplink cardseal)
endif()

cw_add_test(library_drift TIMEOUT 120 SOURCES library/drift_test.cpp LIBS cwcore cardmaker_core)
add_dependencies(library_drift cardwright-cli)
