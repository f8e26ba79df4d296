# Card images, card formats, transfer, record upload and the card maker.
cw_add_test(upload_images
  SOURCES upload/shift_test.cpp upload/card_formats_test.cpp
  LIBS cwcore)
