# Makes the wine prefix QZ_WINEPREFIX (cmake/mingw-w64-x86_64.cmake) when it
# is missing, at configure time. Left to itself, wine would make it on the
# first run of a program, which gtest_discover_tests does at build time and
# ctest in parallel.
if(NOT CMAKE_CROSSCOMPILING OR NOT QZ_WINE OR EXISTS ${QZ_WINEPREFIX}/system.reg)
  return()
endif()
find_program(QZ_WINEBOOT wineboot REQUIRED)
find_program(QZ_WINESERVER wineserver REQUIRED)
message(STATUS "Making the wine prefix ${QZ_WINEPREFIX}")
# No display: nothing to show. mscoree and mshtml off: no offer to install
# wine's .NET and HTML engines, which would wait for an answer.
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY WINEPREFIX=${QZ_WINEPREFIX} WINEDEBUG=-all
    "WINEDLLOVERRIDES=mscoree,mshtml=" ${QZ_WINEBOOT} --init
  TIMEOUT 300 RESULT_VARIABLE wineboot_result OUTPUT_QUIET ERROR_VARIABLE wineboot_output)
# wineboot returns before the prefix is written out; the server ends once it is.
execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${QZ_WINEPREFIX} ${QZ_WINESERVER} -w
  TIMEOUT 60)
if(NOT wineboot_result EQUAL 0 OR NOT EXISTS ${QZ_WINEPREFIX}/system.reg)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${QZ_WINEPREFIX} ${QZ_WINESERVER} -k
    TIMEOUT 30)
  message(FATAL_ERROR "wineboot could not make the wine prefix ${QZ_WINEPREFIX} (${wineboot_result}):\n${wineboot_output}")
endif()
# Qt's plugins of the prefixes in QZ_MINGW_PREFIXES (the SQL drivers have one
# of their own) reach the programs through QT_PLUGIN_PATH of the user's
# environment in the prefix's registry: wine leaves the host's QT_ variables
# out of a program's environment.
set(plugin_path "")
foreach(prefix IN LISTS QZ_MINGW_PREFIXES)
  if(IS_DIRECTORY ${prefix}/plugins)
    list(APPEND plugin_path "Z:${prefix}/plugins")
  endif()
endforeach()
if(plugin_path)
  # Through a file for regedit: a value with ';' would be cut in two as a
  # command's argument here.
  list(JOIN plugin_path ";" plugin_path)
  set(reg_file ${CMAKE_BINARY_DIR}/wineprefix-environment.reg)
  file(WRITE ${reg_file} "REGEDIT4\n\n[HKEY_CURRENT_USER\\Environment]\n\"QT_PLUGIN_PATH\"=\"${plugin_path}\"\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY WINEPREFIX=${QZ_WINEPREFIX} WINEDEBUG=-all
      ${QZ_WINE} regedit /S Z:${reg_file}
    TIMEOUT 120 RESULT_VARIABLE reg_result OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${QZ_WINEPREFIX} ${QZ_WINESERVER} -w TIMEOUT 60)
  if(NOT reg_result EQUAL 0)
    message(FATAL_ERROR "could not give the wine prefix ${QZ_WINEPREFIX} Qt's plugin path (${reg_result})")
  endif()
endif()
