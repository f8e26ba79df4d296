# Card cipher library: known vectors, argument checks, the card-number key, an oracle against
# libcrypto and a constant-time check under valgrind.
cw_add_test(cardseal_cipher_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cardseal/cipher_test.cpp ${CMAKE_CURRENT_LIST_DIR}/cardseal/sbox_test.cpp
  LIBS cardsealcore Threads::Threads)
cw_add_test(cardseal_card_number_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cardseal/card_number_test.cpp
  LIBS cardseal)

find_package(OpenSSL REQUIRED COMPONENTS Crypto)
cw_add_test(cardseal_oracle_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cardseal/oracle_test.cpp
  LIBS cardseal OpenSSL::Crypto)

# Valgrind cannot run sanitizer builds; those check other things.
if(CW_SANITIZE STREQUAL "")
  find_program(CW_VALGRIND valgrind REQUIRED)
  add_executable(cardseal_ct_probe ${CMAKE_CURRENT_LIST_DIR}/cardseal/ct_probe.cpp)
  target_link_libraries(cardseal_ct_probe PRIVATE cardsealcore)
  set(memcheck ${CW_VALGRIND} --tool=memcheck --error-exitcode=3 --quiet)
  set(leak_reports "Conditional jump or move depends on uninitialised value;Use of uninitialised value")
  add_test(NAME cardseal_constant_time COMMAND ${memcheck} $<TARGET_FILE:cardseal_ct_probe>)
  set_tests_properties(cardseal_constant_time PROPERTIES TIMEOUT 120 FAIL_REGULAR_EXPRESSION "${leak_reports}")
  # The controls leak on purpose: each must be reported, or the check above proves nothing.
  add_test(NAME cardseal_constant_time_control_branch
    COMMAND ${memcheck} $<TARGET_FILE:cardseal_ct_probe> control-branch)
  set_tests_properties(cardseal_constant_time_control_branch PROPERTIES
    TIMEOUT 120 PASS_REGULAR_EXPRESSION "Conditional jump or move depends on uninitialised value")
  add_test(NAME cardseal_constant_time_control_index
    COMMAND ${memcheck} $<TARGET_FILE:cardseal_ct_probe> control-index)
  set_tests_properties(cardseal_constant_time_control_index PROPERTIES
    TIMEOUT 120 PASS_REGULAR_EXPRESSION "Use of uninitialised value")
endif()
