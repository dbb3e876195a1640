# Lookup of the Debian packages the components use. Each helper defines an
# imported target once, however many components ask for it.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# wendle_use_pkg(NAME module...) defines PkgConfig::NAME from pkg-config modules.
function(wendle_use_pkg name)
  if(NOT TARGET PkgConfig::${name})
    pkg_check_modules(${name} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  endif()
endfunction()

# wendle_header_only(TARGET HEADER) the imported target of a header-only
# library Debian installs under the include folder; the works table tells its
# package by the header (cmake/works.cmake).
function(wendle_header_only target header)
  if(TARGET ${target})
    return()
  endif()
  find_path(${target}_INCLUDE ${header} REQUIRED)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${${target}_INCLUDE})
  set_target_properties(${target} PROPERTIES WENDLE_PACKAGE_FILE "${${target}_INCLUDE}/${header}")
endfunction()

# tl::expected, under /usr/include/tl, and dtl, the line differ.
wendle_header_only(wendle_dep_expected tl/expected.hpp)
wendle_header_only(wendle_dep_dtl dtl/dtl.hpp)

# BLAKE3 from the official C sources that librust-blake3-dev installs in its
# cargo registry folder; they are compiled here, never copied into the tree.
if(NOT TARGET wendle_dep_blake3)
  file(GLOB WENDLE_BLAKE3_CANDIDATES "/usr/share/cargo/registry/blake3-*/c/blake3.c")
  if(NOT WENDLE_BLAKE3_CANDIDATES)
    message(FATAL_ERROR "BLAKE3's C sources weren't found: install librust-blake3-dev")
  endif()
  list(SORT WENDLE_BLAKE3_CANDIDATES COMPARE NATURAL ORDER DESCENDING)
  list(GET WENDLE_BLAKE3_CANDIDATES 0 WENDLE_BLAKE3_FIRST)
  get_filename_component(WENDLE_BLAKE3_DIR "${WENDLE_BLAKE3_FIRST}" DIRECTORY)
  add_library(wendle_dep_blake3 STATIC
    "${WENDLE_BLAKE3_DIR}/blake3.c" "${WENDLE_BLAKE3_DIR}/blake3_dispatch.c" "${WENDLE_BLAKE3_DIR}/blake3_portable.c")
  target_include_directories(wendle_dep_blake3 SYSTEM PUBLIC "${WENDLE_BLAKE3_DIR}")
  # Only the portable code is built, so the dispatcher must not reach for
  # the SIMD variants.
  target_compile_definitions(wendle_dep_blake3 PRIVATE
    BLAKE3_NO_SSE2 BLAKE3_NO_SSE41 BLAKE3_NO_AVX2 BLAKE3_NO_AVX512 BLAKE3_USE_NEON=0)
  # Not our code: its warnings are not ours to fix.
  target_compile_options(wendle_dep_blake3 PRIVATE -w -O3)
  set_target_properties(wendle_dep_blake3 PROPERTIES POSITION_INDEPENDENT_CODE ON
    WENDLE_PACKAGE_FILE "${WENDLE_BLAKE3_DIR}/blake3.c")
endif()
