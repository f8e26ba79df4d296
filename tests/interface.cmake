# Interface options of update cards: the interface page model, the ccTalk payout device table and its
# saved options file, the payout dialog, and page 7 with the dialog on the window.
cw_add_test(interface_model
  SOURCES compose/interface_page_test.cpp compose/payout_test.cpp
  LIBS cwcore)

if(TARGET cwui)
  cw_add_test(interface_window GUI TIMEOUT 60
    SOURCES compose/interface_window_test.cpp
    LIBS cwui)
endif()
