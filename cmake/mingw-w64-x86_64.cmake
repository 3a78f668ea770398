# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (package
# g++-mingw-w64-x86-64-posix: the posix thread model, which std::thread,
# std::mutex and std::condition_variable need), running what it builds under
# wine.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#         [-DQZ_MINGW_PREFIXES="<Qt prefix>;<GoogleTest prefix>"] ...
#
# Every module (programs, DLLs, Qt's plugins) links the GCC runtime, the C++
# library and winpthread statically, so a program needs no mingw DLL beside it;
# each module then holds its own copy of them, which is safe with the x86_64
# SEH unwinder and one C runtime (msvcrt.dll) under all of them.
#
# ctest and gtest_discover_tests run the programs through wine (the script
# wine-run in the build folder), in the wine prefix QZ_WINEPREFIX (default:
# wineprefix/ in the build folder, made by cmake/WinePrefix.cmake) with wine's
# debug output off, finding the DLLs of QZ_MINGW_PREFIXES (Qt's, the SQL
# drivers') through WINEPATH.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QZ_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QZ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QZ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QZ_MINGW_TRIPLE}-windres)

# Libraries, headers and CMake packages come from the mingw sysroot and the
# prefixes built for it (QZ_MINGW_PREFIXES); programs that run during the
# build (moc, rcc, uic) are the host's.
set(QZ_MINGW_PREFIXES "" CACHE STRING "Install prefixes of libraries built for mingw-w64 (Qt, GoogleTest)")
set(CMAKE_FIND_ROOT_PATH /usr/${QZ_MINGW_TRIPLE} ${QZ_MINGW_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The toolchain's variables reach try_compile() projects too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QZ_MINGW_PREFIXES)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

find_program(QZ_WINE wine)
if(QZ_WINE)
  if(NOT QZ_WINEPREFIX)
    set(QZ_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "The wine prefix that runs the built programs")
  endif()
  # Z: is the root of the Linux file system in a wine prefix. The programs
  # run through a script written here, since WINEPATH's separator, ';', would
  # cut a CMake list apart.
  set(winepath "")
  foreach(prefix IN LISTS QZ_MINGW_PREFIXES)
    if(IS_DIRECTORY ${prefix}/bin)
      string(APPEND winepath "${winepath_separator}Z:${prefix}/bin")
      set(winepath_separator ";")
    endif()
  endforeach()
  set(QZ_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
  file(WRITE ${QZ_WINE_RUN} "#!/bin/sh\nWINEPREFIX='${QZ_WINEPREFIX}' WINEDEBUG=-all WINEPATH='${winepath}' exec '${QZ_WINE}' \"$@\"\n")
  file(CHMOD ${QZ_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QZ_WINE_RUN})
  unset(winepath)
  unset(winepath_separator)
endif()
