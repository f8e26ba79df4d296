# Firmware files given to the download exports; the image reader is built in as well, to read the blocks
# of an accepted file the way the dialogues do.
cw_add_fuzzer(download_image SOURCES ${CMAKE_CURRENT_LIST_DIR}/download/download_image_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/vlplink/download_image.cpp LIBS vlplink ROUNDS 3000)
