# ZELKORA_SANITIZE=ON builds everything with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer; any finding ends the program, and warnings are errors, so a second
# tree built this way catches memory faults the normal suite would pass over.
option(ZELKORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ZELKORA_SANITIZE)
  set(sanitize_flags -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
  add_compile_options(${sanitize_flags} -Werror)
  add_link_options(${sanitize_flags})
endif()
