# Card images, card formats, transfer, record upload and the card maker.
cw_add_test(upload_images
  SOURCES cards/shift_test.cpp cards/card_formats_test.cpp station/upload_order_test.cpp station/log_import_test.cpp
  LIBS cwcore cardmaker_core)

cw_add_test(upload_cardmaker
  SOURCES station/card_maker_test.cpp
  LIBS cardmaker_core cwcore)

cw_add_test(upload_transfer
  SOURCES station/sim_card.cpp station/transfer_test.cpp station/record_upload_test.cpp
          station/format_actions_test.cpp station/interrupted_write_test.cpp
  LIBS cwcore kp7sim_core cardmaker_core TIMEOUT 120)

cw_add_test(upload_cli
  SOURCES station/sim_card.cpp station/upload_cli_test.cpp
  LIBS cwcore kp7sim_core cardmaker_core TIMEOUT 120)
add_dependencies(upload_cli cardwright-cli)

if(TARGET cwui)
  cw_add_test(upload_window GUI TIMEOUT 120
    SOURCES station/sim_card.cpp station/upload_window_test.cpp
    LIBS cwui kp7sim_core cardmaker_core Qt6::Test)
  add_dependencies(upload_window vlplink cardseal)
endif()

cw_add_test(upload_order_full_round SOURCES station/upload_order_full_round_test.cpp LIBS cwcore TIMEOUT 60)
