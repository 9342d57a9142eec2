# SPDX-License-Identifier: Apache-2.0
# Applies MORVANE_SANITIZE to every target of the build.
if(MORVANE_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${MORVANE_SANITIZE}")
  foreach(_s IN LISTS _sanitizers)
    if(NOT _s MATCHES "^(address|undefined|thread|leak)$")
      message(FATAL_ERROR "MORVANE_SANITIZE: unknown sanitizer '${_s}' (use address, undefined, thread)")
    endif()
  endforeach()
  add_compile_options(-fsanitize=${MORVANE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${MORVANE_SANITIZE})
endif()
