# Card cipher throughput against libcrypto's AES-128-ECB in the same run.
find_package(OpenSSL COMPONENTS Crypto)
if(OpenSSL_FOUND)
  add_executable(cardseal_throughput ${CMAKE_CURRENT_LIST_DIR}/cardseal_throughput.cpp)
  target_link_libraries(cardseal_throughput PRIVATE cardseal OpenSSL::Crypto)
endif()
