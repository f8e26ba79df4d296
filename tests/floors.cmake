# The floors of the program's folders: no include points up a floor.
cw_add_test(floors_test SOURCES floors/include_direction_test.cpp)
