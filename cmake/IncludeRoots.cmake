# SPDX-License-Identifier: Apache-2.0
# Each plug-in folder is reached through an include root of its own: a build
# folder holding nothing but a link to it. A target that links a folder's
# library can include that folder's headers ("warp/warp_field.h") and those
# of the libraries it links in turn, and no others: an include that points up
# the layers (warp to node, curves to warp) does not compile.
function(morvane_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${folder})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
