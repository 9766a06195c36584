# Every kov target calls kov_target_defaults() so warnings and sanitizers are
# set per target, never globally.
function(kov_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(KOV_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12 reports std::string's operator+ as an overlapping memcpy at -O2
    # and above (a known false positive); keep it visible but not fatal.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-error=restrict)
    endif()
  endif()
endfunction()

if(KOV_SANITIZE)
  # Sanitizers must cover every object, including GoogleTest's main and Qt glue.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
