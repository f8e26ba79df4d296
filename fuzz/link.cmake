# The VLP frame receiver on arbitrary byte streams.
cw_add_fuzzer(link_frame_receiver SOURCES ${CMAKE_CURRENT_LIST_DIR}/link/frame_receiver_fuzz.cpp LIBS vlcodec)
