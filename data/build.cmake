# The game's data folder, built from the editable sources in this folder by
# zdtool: the level from the text map, the tile pictures and sprites from
# their PNG files, the title tune from its note names. Which files there are
# is the game's own list, read from platform/game_file_names.h.
set(ZD_GAME_DIR ${CMAKE_BINARY_DIR}/game)
set(ZD_DATA_SRC ${CMAKE_CURRENT_LIST_DIR})
set(zd_names_header ${PROJECT_SOURCE_DIR}/platform/game_file_names.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${zd_names_header})

file(READ ${zd_names_header} zd_names_text)
string(REGEX MATCH "kGameFiles\\[\\] = {[^}]*}" zd_names_text "${zd_names_text}")
string(REGEX MATCHALL "\"[^\"]+\"" zd_names "${zd_names_text}")
if(NOT zd_names)
  message(FATAL_ERROR "no list of the game's files in ${zd_names_header}")
endif()

set(zd_game_files)
set(zd_level_files)
foreach(quoted IN LISTS zd_names)
  string(REPLACE "\"" "" name ${quoted})
  set(out ${ZD_GAME_DIR}/${name})
  if(name MATCHES "^[0-9]+\\.GRD$")
    string(REPLACE ".GRD" "" n ${name})
    set(tool png2grd)
    set(source ${ZD_DATA_SRC}/tiles/${n}.png)
  elseif(name MATCHES "^[0-9]+\\.spr$")
    string(REPLACE ".spr" "" n ${name})
    set(tool png2spr)
    set(source ${ZD_DATA_SRC}/sprites/${n}.png)
  elseif(name MATCHES "\\.sng$")
    set(tool tune)
    set(source ${ZD_DATA_SRC}/title.tune)
  elseif(name MATCHES "\\.(pln|obj)$")
    list(APPEND zd_level_files ${out})  # both from the one map, below
    continue()
  else()
    message(FATAL_ERROR "the data build makes no ${name}, a file of the game's list")
  endif()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZD_GAME_DIR}
    COMMAND zdtool ${tool} ${source} ${out}
    DEPENDS zdtool ${source}
    VERBATIM)
  list(APPEND zd_game_files ${out})
endforeach()

add_custom_command(
  OUTPUT ${zd_level_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZD_GAME_DIR}
  COMMAND zdtool map2level ${ZD_DATA_SRC}/level.map ${ZD_GAME_DIR}
  DEPENDS zdtool ${ZD_DATA_SRC}/level.map
  COMMENT "Level files from level.map"
  VERBATIM)
list(APPEND zd_game_files ${zd_level_files})

add_custom_target(zd_game_data ALL DEPENDS ${zd_game_files})

# The game palette for artists, beside the game folder.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/artist/palette.png ${CMAKE_BINARY_DIR}/artist/palette.gpl
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/artist
  COMMAND zdtool palette ${CMAKE_BINARY_DIR}/artist/palette.png ${CMAKE_BINARY_DIR}/artist/palette.gpl
  DEPENDS zdtool
  VERBATIM)
add_custom_target(zd_artist_palette ALL DEPENDS ${CMAKE_BINARY_DIR}/artist/palette.png)
