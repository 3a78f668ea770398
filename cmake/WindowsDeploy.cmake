# qz_deploy_qt(TARGET): after each build of TARGET, puts beside it what it
# needs of Qt to run on a Windows PC with nothing installed: the DLLs it loads
# (Qt6Core.dll and the others it links), the windows and offscreen platform
# plugins in platforms/, the native Windows style in styles/ and, from a
# prefix of QZ_MINGW_PREFIXES that has them (tools/build-windows-sql), the SQL
# drivers in sqldrivers/ with the DLLs they load. Qt looks for plugins in
# those folders beside the program.
function(qz_deploy_qt target)
  set(dir $<TARGET_FILE_DIR:${target}>)
  set(commands
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_RUNTIME_DLLS:${target}> ${dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>
      $<TARGET_FILE:Qt6::QOffscreenIntegrationPlugin> ${dir}/platforms)
  if(TARGET Qt6::QWindowsVistaStylePlugin)
    list(APPEND commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/styles
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> ${dir}/styles)
  endif()
  foreach(prefix IN LISTS QZ_MINGW_PREFIXES)
    file(GLOB drivers ${prefix}/plugins/sqldrivers/*.dll)
    if(drivers)
      file(GLOB libraries ${prefix}/bin/*.dll)
      list(APPEND commands
        COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/sqldrivers
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${drivers} ${dir}/sqldrivers
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${libraries} ${dir})
    endif()
  endforeach()
  add_custom_command(TARGET ${target} POST_BUILD ${commands} COMMAND_EXPAND_LISTS VERBATIM)
endfunction()
