# Common compile settings for every Patchwell target.
add_library(patchwell_options INTERFACE)
target_compile_options(patchwell_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(PATCHWELL_WERROR)
  target_compile_options(patchwell_options INTERFACE -Werror)
endif()
if(PATCHWELL_SANITIZE)
  target_compile_options(patchwell_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(patchwell_options INTERFACE -fsanitize=address,undefined)
endif()
if(NOT PATCHWELL_SANITIZE)
  # Debian's hardening for the programs the package ships: buffer functions
  # checked where the compiler knows the sizes (it needs the optimiser), and
  # every symbol bound and the relocations made read-only at start.
  target_compile_definitions(patchwell_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  target_link_options(patchwell_options INTERFACE -Wl,-z,relro -Wl,-z,now)
endif()
