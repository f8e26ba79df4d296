# Card images, card formats, transfer, record upload and the card maker.
cw_add_test(upload_images
  SOURCES upload/shift_test.cpp upload/card_formats_test.cpp upload/upload_order_test.cpp
  LIBS cwcore)

cw_add_test(upload_cardmaker
  SOURCES upload/card_maker_test.cpp
  LIBS cardmaker_core cwcore)
