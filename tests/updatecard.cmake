# Update cards: the builders of the dataset, bezel and option cards and the SD update file; the
# update-card commands and the window's update pages against the simulated KP7.
cw_add_test(updatecard_build
  SOURCES compose/update_card_test.cpp
  LIBS cwcore cardmaker_core)

cw_add_test(updatecard_cli
  SOURCES station/sim_card.cpp compose/cli_update_test.cpp
  LIBS cwcore kp7sim_core cardmaker_core TIMEOUT 120)
add_dependencies(updatecard_cli cardwright-cli vlplink cardseal)

if(TARGET cwui)
  cw_add_test(updatecard_window GUI TIMEOUT 120
    SOURCES station/sim_card.cpp compose/window_update_test.cpp
    LIBS cwui kp7sim_core cardmaker_core Qt6::Test)
  add_dependencies(updatecard_window vlplink cardseal)
endif()
