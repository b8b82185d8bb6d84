# Where "cmake --install" puts the program, its manual page and the examples, and the
# packages CPack makes of them: a .deb natively, a zip for Windows.
include(GNUInstallDirs)

install(TARGETS varimux RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual tells where the examples are, and that moves with the prefix, which
# "cmake --install --prefix" and CPack choose only at install time: the page is written
# then, and the source keeps the .deb's folder. A zip is unpacked anywhere, so its page
# names the folder inside it.
if(WIN32 OR IS_ABSOLUTE "${CMAKE_INSTALL_DOCDIR}")
  set(examples_at_install "${CMAKE_INSTALL_DOCDIR}/examples")
else()
  set(examples_at_install "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/examples")
endif()
install(CODE "
  file(READ \"${PROJECT_SOURCE_DIR}/doc/varimux.1\" manual)
  string(REPLACE /usr/share/doc/varimux/examples \"${examples_at_install}\" manual \"\${manual}\")
  file(WRITE \"${CMAKE_CURRENT_BINARY_DIR}/varimux.1\" \"\${manual}\")
")
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(WIN32)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/varimux.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  # As Debian's policy has them: the manual page and the changelog compressed, without the
  # name and time that would make two builds differ, the licence as the copyright file, and
  # lintian told why the tags it cannot help are there.
  set(CPACK_PACKAGE_CONTACT "Varimux maintainers <varimux@localhost>")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog
                 @ONLY)
  find_program(VARIMUX_GZIP gzip REQUIRED)
  install(CODE "
    foreach(file varimux.1 changelog)
      configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/\${file}\" \"${CMAKE_CURRENT_BINARY_DIR}/packed/\${file}\"
                     COPYONLY)
      execute_process(COMMAND \"${VARIMUX_GZIP}\" -9nf \"${CMAKE_CURRENT_BINARY_DIR}/packed/\${file}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  ")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packed/varimux.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packed/changelog.gz
                ${PROJECT_SOURCE_DIR}/packaging/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME varimux)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.ini")

set(CPACK_PACKAGE_NAME varimux)
set(CPACK_PACKAGE_VENDOR "Varimux")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "Varimux sits between two programs that talk in lines of \
text,\nsuch as a chess GUI and its engine. It starts the server, relays every line\nboth \
ways, translates lines by the rules of a translation file, answers some\nitself, acts on \
others, and logs both sides with time stamps.")
set(CPACK_PACKAGE_FILE_NAME "varimux-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Loaded at run time for the rules' key scan, so the library check cannot see it;
  # without it the automaton scans, slower but alike.
  if(VARIMUX_HYPERSCAN)
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libhyperscan5 (>= 5.4.0)")
  endif()
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/VarimuxDebTools.cmake)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
endif()
include(CPack)
