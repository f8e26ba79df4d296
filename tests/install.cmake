# The install layout: the udev rule maker, and the .deb unpacked and run from a temporary root.
cw_add_test(install_udev_rule
  SOURCES install/udev_rule_test.cpp
  LIBS cwcore)
add_dependencies(install_udev_rule cardwright-cli)

# A package is made from a plain build only: sanitizer runtimes would not load into the C probe.
if(TARGET cwui AND CW_SANITIZE STREQUAL "")
  add_test(NAME install_package COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(install_package PROPERTIES TIMEOUT 300)
endif()
