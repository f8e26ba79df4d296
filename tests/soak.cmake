# The fault soak: station work against the simulated KP7 with faults switched on at random. ctest runs
# it for 30 seconds with a fixed seed; scripts/soak.sh runs it for longer.
add_executable(cardwright-soak soak/main.cpp soak/actions.cpp soak/chaos.cpp)
target_link_libraries(cardwright-soak PRIVATE cwcore kp7sim_core cardmaker_core vlplink)
target_include_directories(cardwright-soak PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/cardwright ${CMAKE_SOURCE_DIR}/tests)
add_dependencies(cardwright-soak vlplink cardseal)
add_test(NAME soak COMMAND cardwright-soak --seconds 30 --seed 20261216)
set_tests_properties(soak PROPERTIES LABELS soak TIMEOUT 300)
