# zd_library(NAME FOLDER SOURCE...): a static library of the code in FOLDER
# (relative to the project). Its one public include folder holds a link
# named after FOLDER and nothing else, so `#include "FOLDER/file.h"` finds
# the file only in targets that link NAME: a layer a target does not link
# cannot be included. tools/check_layers.py checks what the links allow.
function(zd_library name folder)
  if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${folder})
    message(FATAL_ERROR "${name}: no folder ${folder} in ${PROJECT_SOURCE_DIR}")
  endif()
  add_library(${name} STATIC ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  set(link ${root}/${folder})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${link} RESULT failed SYMBOLIC)
  if(failed)
    message(FATAL_ERROR "${name}: cannot link ${link} to ${PROJECT_SOURCE_DIR}/${folder}: ${failed}")
  endif()
  target_include_directories(${name} PUBLIC ${root})
endfunction()
