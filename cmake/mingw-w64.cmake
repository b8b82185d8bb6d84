# Cross toolchain: 64-bit Windows executables built with Debian's mingw-w64
# (posix thread model, so std::thread/std::mutex work), run under Wine.
#
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64.cmake
#   (or: cmake --preset windows)
#
# Needs: apt-get install g++-mingw-w64-x86-64-posix wine64 wine
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VARIMUX_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${VARIMUX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARIMUX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VARIMUX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VARIMUX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VARIMUX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${VARIMUX_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Fully static executables: libgcc, libstdc++ and winpthread are linked in,
# so an .exe runs under Wine (or on Windows) without any MinGW DLL next to it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# Target Windows 10 APIs (CancelSynchronousIo, CreateProcess extensions, ...).
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00")

# ctest, gtest_discover_tests and add_custom_command(COMMAND <target>) run the
# .exe through this wrapper; the Wine prefix lives inside the build folder.
# (Inside try_compile projects CMAKE_BINARY_DIR differs; nothing is run there.)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
