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
