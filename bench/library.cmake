# The record library: a full upload against bare inserts, bytes on disk, one validator's queries in a
# large library against a small one.
add_executable(library_bench ${CMAKE_CURRENT_LIST_DIR}/library_bench.cpp)
target_link_libraries(library_bench PRIVATE cwcore)
