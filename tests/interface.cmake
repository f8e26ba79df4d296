# Interface options of update cards: the interface page model, the ccTalk payout device table and its
# saved options file, the payout dialog, and page 7 with the dialog on the window.
cw_add_test(interface_model
  SOURCES interface/interface_page_test.cpp interface/payout_test.cpp
  LIBS cwcore)

if(TARGET cwui)
  cw_add_test(interface_window GUI TIMEOUT 60
    SOURCES interface/interface_window_test.cpp
    LIBS cwui)
endif()
