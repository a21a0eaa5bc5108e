# The shipped game as a level pack, in build/pack (installed as the game's
# data): today's level at the pack's top, with every picture and the tune
# (the files of build/game), then the campaign's levels, each a folder of
# its two level files made from data/campaign/N/level.map, sharing the rest.
# The manifest's titles come from each level's about.txt ("title: ...").
#
# The campaign's levels, in the order they are played after today's: the
# one list to change when a level is added, moved or taken out.
set(ZD_CAMPAIGN_LEVELS 2 3 4 5 6)

set(ZD_PACK_DIR ${CMAKE_BINARY_DIR}/pack)
set(zd_pack_files)
foreach(game IN LISTS zd_game_files)
  get_filename_component(name ${game} NAME)
  add_custom_command(
    OUTPUT ${ZD_PACK_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZD_PACK_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${game} ${ZD_PACK_DIR}/${name}
    DEPENDS ${game}
    VERBATIM)
  list(APPEND zd_pack_files ${ZD_PACK_DIR}/${name})
endforeach()

set(zd_abouts ${ZD_DATA_SRC}/about.txt)
foreach(n IN LISTS ZD_CAMPAIGN_LEVELS)
  set(src ${ZD_DATA_SRC}/campaign/${n})
  add_custom_command(
    OUTPUT ${ZD_PACK_DIR}/${n}/1.pln ${ZD_PACK_DIR}/${n}/1.obj
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZD_PACK_DIR}/${n}
    COMMAND zdtool map2level ${src}/level.map ${ZD_PACK_DIR}/${n}
    DEPENDS zdtool ${src}/level.map
    COMMENT "Campaign level ${n} from its level.map"
    VERBATIM)
  list(APPEND zd_pack_files ${ZD_PACK_DIR}/${n}/1.pln ${ZD_PACK_DIR}/${n}/1.obj)
  list(APPEND zd_abouts ${src}/about.txt)
endforeach()

add_custom_command(
  OUTPUT ${ZD_PACK_DIR}/pack.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZD_PACK_DIR}
  COMMAND ${CMAKE_COMMAND} -DOUT=${ZD_PACK_DIR}/pack.txt -DSRC=${ZD_DATA_SRC} "-DLEVELS=${ZD_CAMPAIGN_LEVELS}"
          -P ${ZD_DATA_SRC}/pack_manifest.cmake
  DEPENDS ${zd_abouts} ${ZD_DATA_SRC}/pack_manifest.cmake ${ZD_DATA_SRC}/pack.cmake
  VERBATIM)
list(APPEND zd_pack_files ${ZD_PACK_DIR}/pack.txt)
add_custom_target(zd_game_pack ALL DEPENDS ${zd_pack_files})
