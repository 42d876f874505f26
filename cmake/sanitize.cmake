# ZELKORA_SANITIZE=ON builds everything with AddressSanitizer (leaks included) and
# UndefinedBehaviorSanitizer; any finding ends the program, and warnings are errors, so a second
# tree built this way catches memory faults the normal suite would pass over.
option(ZELKORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ZELKORA_SANITIZE)
  # float-cast-overflow (left out of GCC's "undefined"): the game's formulas truncate floats to
  # integers, which is undefined for a value out of the integer's range.
  set(sanitize_flags -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined,float-cast-overflow)
  # GCC's maybe-uninitialized check sees through the sanitizers' instrumentation and misfires
  # (in <regex> and <functional>); the normal tree keeps it on.
  add_compile_options(${sanitize_flags} -Werror -Wno-maybe-uninitialized)
  # The usual trade for a sanitizer tree: -O1 and line tables only build in about half the
  # time of -O2 -g and still give stack traces with file and line.
  add_compile_options(-O1 -g1)
  add_link_options(${sanitize_flags})
endif()
