# SPDX-License-Identifier: Apache-2.0
# Warnings are errors in our own code: the build must stay -Wall -Wextra clean.
function(morvane_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
