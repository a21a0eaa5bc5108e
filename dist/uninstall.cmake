# Takes a prefix install away again: the files install_manifest.txt lists,
# then the folders that install made (install_folders.txt), each once empty.
# A folder that was there before, or holds anything else, stays.
#   cmake -P BUILD/uninstall.cmake       (the build folder the install came from)
cmake_minimum_required(VERSION 3.20)
set(build "${CMAKE_CURRENT_LIST_DIR}")
set(manifest "${build}/install_manifest.txt")
set(record "${build}/install_folders.txt")
# The record is written by a prefix install alone: a staged one (DESTDIR)
# leaves a manifest without DESTDIR in its names, which must not be taken
# for the system's files; and this script takes the record away once done.
if(NOT EXISTS "${manifest}" OR NOT EXISTS "${record}")
  message(FATAL_ERROR "nothing to remove: no prefix install from ${build} is recorded "
                      "(cmake --install writes install_manifest.txt and install_folders.txt)")
endif()

file(STRINGS "${manifest}" files)
foreach(file IN LISTS files)
  if(IS_SYMLINK "${file}" OR (EXISTS "${file}" AND NOT IS_DIRECTORY "${file}"))
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()

file(STRINGS "${record}" folders)
# Deepest first: a folder sorts after every folder holding it.
list(SORT folders)
list(REVERSE folders)
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${folder}" OR IS_SYMLINK "${folder}")
    continue()
  endif()
  string(REGEX REPLACE "([][*?])" "[\\1]" pattern "${folder}")  # the folder's name taken as it is
  file(GLOB inside LIST_DIRECTORIES true "${pattern}/*")
  if(inside)
    message(STATUS "Keeping: ${folder} (not empty)")
  else()
    message(STATUS "Removing: ${folder}")
    file(REMOVE_RECURSE "${folder}")
  endif()
endforeach()
file(REMOVE "${record}")
