# scripts/check-deps.sh (does install-deps.sh install every package whose files configure used?), on this
# build and on a fixture build; skipped where there is no dpkg.
add_test(NAME deps_check
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/deps/check_deps_test.sh
          ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${CMAKE_COMMAND} ${CMAKE_ROOT})
set_tests_properties(deps_check PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
