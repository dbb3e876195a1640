# Warnings and sanitizer flags applied to every target of the project.
add_compile_options(-Wall -Wextra -Wpedantic)
# Dropping a Result silently loses an error: always a build failure.
add_compile_options(-Werror=unused-result)
# GCC 12 reports impossible overlaps inside std::string's operator+ when
# optimising (its bug 105329); the warning is fixed in later releases.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()
if(WENDLE_WERROR)
  add_compile_options(-Werror)
endif()
if(WENDLE_SANITIZE)
  # Every check of UBSan, null and alignment included: a member called through
  # a null pointer, or a misaligned read the optimiser may later exploit, is
  # undefined even where x86-64 lets it pass.
  set(WENDLE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${WENDLE_SANITIZER_FLAGS})
  # GCC warns that the sanitizers make -Wmaybe-uninitialized report false
  # positives (inside libstdc++'s own headers among others).
  add_compile_options(-Wno-maybe-uninitialized)
  add_link_options(${WENDLE_SANITIZER_FLAGS})
  # The sanitized test programs are hundreds of megabytes each: gold links
  # them in a fraction of the default linker's time (wendle_app_tests: 8 s
  # of CPU against 13, 10 s of wall against 56).
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold WENDLE_HAS_GOLD)
  if(WENDLE_HAS_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
endif()
if(WENDLE_TSAN)
  set(WENDLE_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${WENDLE_SANITIZER_FLAGS})
  # GCC 12 warns that atomic_thread_fence isn't understood by TSan; the
  # fences it means sit in the standard library and Asio, not in our code.
  add_compile_options(-Wno-tsan -Wno-maybe-uninitialized)
  add_link_options(${WENDLE_SANITIZER_FLAGS})
endif()
