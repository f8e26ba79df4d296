# Where the program keeps and finds its files.
cw_add_test(app_locations SOURCES app/locations_test.cpp LIBS cwcore)
