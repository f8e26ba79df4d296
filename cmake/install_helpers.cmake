# cw_install_pkgconfig(name description version component): <libdir>/pkgconfig/<name>.pc for a library whose header
# is installed as <includedir>/<name>.h. The prefix is found relative to the .pc file, so the file holds
# wherever the tree is installed or unpacked (CPack packages under another prefix than CMAKE_INSTALL_PREFIX).
function(cw_install_pkgconfig name description version component)
  set(PC_NAME ${name})
  set(PC_DESCRIPTION ${description})
  set(PC_VERSION ${version})
  file(RELATIVE_PATH PC_PREFIX_FROM_PCDIR /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" PC_PREFIX_FROM_PCDIR "${PC_PREFIX_FROM_PCDIR}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/pkgconfig.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${component})
endfunction()
