# tessaly_man_page(NAME): src/resources/man/NAME.1.in with the version filled
# in, compressed as Debian keeps manual pages, installed in section 1.
find_program(TESSALY_GZIP gzip REQUIRED)
function(tessaly_man_page name)
  set(page ${PROJECT_BINARY_DIR}/man/${name}.1)
  configure_file(${PROJECT_SOURCE_DIR}/src/resources/man/${name}.1.in ${page} @ONLY)
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${TESSALY_GZIP} -9nc ${page} > ${page}.gz
    DEPENDS ${page}
    COMMENT "Compressing the manual page ${name}(1)")
  add_custom_target(${name}_man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
