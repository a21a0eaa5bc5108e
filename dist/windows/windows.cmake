# What Windows shows of the programs: the icon (made from the hicolor PNGs
# above), the version in the file's properties, a manifest (high-DPI aware,
# UTF-8 as the narrow code page), SDL2.dll beside them, and the README and
# licence the zip and the installer carry.
set(zd_win_out ${ZD_DIST_OUT}/windows)
set(zd_ico ${zd_win_out}/zeltrona.ico)
set(zd_ico_pngs)
foreach(size 16 32 48 64 256)
  list(APPEND zd_ico_pngs ${ZD_DIST_OUT}/icons/${size}x${size}/apps/${ZD_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${zd_ico}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${zd_win_out}
  COMMAND zdtool ico ${zd_ico} ${zd_ico_pngs}
  DEPENDS zdtool ${zd_ico_pngs}
  VERBATIM)
add_custom_target(zd_windows_icon DEPENDS ${zd_ico})
add_dependencies(zd_windows_icon zd_icons)

set(ZD_RC_VERSION_DOTS ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
set(ZD_RC_VERSION_COMMAS ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
set(ZD_RC_ICON ${zd_ico})
function(zd_windows_resources target description)
  set(ZD_RC_NAME ${target})
  set(ZD_RC_DESCRIPTION ${description})
  set(ZD_RC_MANIFEST ${zd_win_out}/${target}.manifest)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/zeltrona.manifest.in ${ZD_RC_MANIFEST} @ONLY)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/zeltrona.rc.in ${zd_win_out}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${zd_win_out}/${target}.rc)
  set_source_files_properties(${zd_win_out}/${target}.rc TARGET_DIRECTORY ${target}
    PROPERTIES OBJECT_DEPENDS "${zd_ico};${ZD_RC_MANIFEST}")
  add_dependencies(${target} zd_windows_icon)
endfunction()
zd_windows_resources(zeltrona "zeltrona drubis -part xiro-")
if(TARGET zeltrona-window)
  zd_windows_resources(zeltrona-window "zeltrona drubis -part xiro- (window)")
  # The programs, and the tests that start them, find SDL2.dll beside them.
  find_package(SDL2 REQUIRED)
  set(zd_sdl_dll ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/SDL2.dll)
  add_custom_command(
    OUTPUT ${zd_sdl_dll}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:SDL2::SDL2> ${zd_sdl_dll}
    DEPENDS $<TARGET_FILE:SDL2::SDL2>
    VERBATIM)
  add_custom_target(zd_sdl_dll ALL DEPENDS ${zd_sdl_dll})
  add_dependencies(zeltrona-window zd_sdl_dll)
  install(FILES $<TARGET_FILE:SDL2::SDL2> DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME README.txt)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME LICENSE.txt)
