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

# tl::expected is header-only; Debian installs it under /usr/include/tl.
if(NOT TARGET wendle_dep_expected)
  find_path(WENDLE_EXPECTED_INCLUDE tl/expected.hpp REQUIRED)
  add_library(wendle_dep_expected INTERFACE IMPORTED GLOBAL)
  target_include_directories(wendle_dep_expected SYSTEM INTERFACE ${WENDLE_EXPECTED_INCLUDE})
endif()
