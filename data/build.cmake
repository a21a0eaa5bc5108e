# The game's data folder, built from the editable sources in this folder by
# zdtool: the level from the text map, the tile pictures and sprites from
# their PNG files, the title tune from its note names.
set(ZD_GAME_DIR ${CMAKE_BINARY_DIR}/game)
set(ZD_DATA_SRC ${CMAKE_CURRENT_LIST_DIR})
set(zd_game_files)

add_custom_command(
  OUTPUT ${ZD_GAME_DIR}/1.pln ${ZD_GAME_DIR}/1.obj
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZD_GAME_DIR}
  COMMAND zdtool map2level ${ZD_DATA_SRC}/level.map ${ZD_GAME_DIR}
  DEPENDS zdtool ${ZD_DATA_SRC}/level.map
  COMMENT "Level files from level.map"
  VERBATIM)
list(APPEND zd_game_files ${ZD_GAME_DIR}/1.pln ${ZD_GAME_DIR}/1.obj)

foreach(n RANGE 1 9)
  add_custom_command(
    OUTPUT ${ZD_GAME_DIR}/${n}.GRD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZD_GAME_DIR}
    COMMAND zdtool png2grd ${ZD_DATA_SRC}/tiles/${n}.png ${ZD_GAME_DIR}/${n}.GRD
    DEPENDS zdtool ${ZD_DATA_SRC}/tiles/${n}.png
    VERBATIM)
  list(APPEND zd_game_files ${ZD_GAME_DIR}/${n}.GRD)
endforeach()

foreach(n RANGE 1 10)
  add_custom_command(
    OUTPUT ${ZD_GAME_DIR}/${n}.spr
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZD_GAME_DIR}
    COMMAND zdtool png2spr ${ZD_DATA_SRC}/sprites/${n}.png ${ZD_GAME_DIR}/${n}.spr
    DEPENDS zdtool ${ZD_DATA_SRC}/sprites/${n}.png
    VERBATIM)
  list(APPEND zd_game_files ${ZD_GAME_DIR}/${n}.spr)
endforeach()

add_custom_command(
  OUTPUT ${ZD_GAME_DIR}/1.sng
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZD_GAME_DIR}
  COMMAND zdtool tune ${ZD_DATA_SRC}/title.tune ${ZD_GAME_DIR}/1.sng
  DEPENDS zdtool ${ZD_DATA_SRC}/title.tune
  VERBATIM)
list(APPEND zd_game_files ${ZD_GAME_DIR}/1.sng)

add_custom_target(zd_game_data ALL DEPENDS ${zd_game_files})

# The game palette for artists, beside the game folder.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/artist/palette.png ${CMAKE_BINARY_DIR}/artist/palette.gpl
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/artist
  COMMAND zdtool palette ${CMAKE_BINARY_DIR}/artist/palette.png ${CMAKE_BINARY_DIR}/artist/palette.gpl
  DEPENDS zdtool
  VERBATIM)
add_custom_target(zd_artist_palette ALL DEPENDS ${CMAKE_BINARY_DIR}/artist/palette.png)
