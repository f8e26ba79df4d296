# The serial link: transaction rate against a plain pty ping-pong, and CPU used while waiting.
add_executable(link_roundtrip ${CMAKE_CURRENT_LIST_DIR}/link_roundtrip.cpp)
target_link_libraries(link_roundtrip PRIVATE vlplink kp7sim_core Threads::Threads)
add_executable(link_idle_cpu ${CMAKE_CURRENT_LIST_DIR}/link_idle_cpu.cpp)
target_link_libraries(link_idle_cpu PRIVATE vlplink kp7sim_core Threads::Threads)
# Both start the simulated KP7 through the tests' shared fixture.
target_include_directories(link_roundtrip PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_include_directories(link_idle_cpu PRIVATE ${CMAKE_SOURCE_DIR}/tests)
