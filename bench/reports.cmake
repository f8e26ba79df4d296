# Decoding a full log card (8190 records), its summary and CSV text against a plain copy of the same bytes.
add_executable(decode_full_card ${CMAKE_CURRENT_LIST_DIR}/decode_full_card.cpp)
target_link_libraries(decode_full_card PRIVATE cwcore)
