# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE). Without
# dpkg-shlibdeps CPack would quietly make a .deb without Depends, so it stops here and
# names the packages; file, which CPack asks which files are programs, goes with it.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(VARIMUX_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(VARIMUX_FILE file)
  if(NOT VARIMUX_DPKG_SHLIBDEPS OR NOT VARIMUX_FILE)
    message(FATAL_ERROR "The .deb's Depends need file and dpkg-shlibdeps: "
                        "apt-get install file dpkg-dev")
  endif()
endif()
