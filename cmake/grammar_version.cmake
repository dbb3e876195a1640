# The language version a generated parser states, held to the versions the
# tree-sitter runtime Debian ships can load. A parser of another ABI would load
# as garbage or not at all: refuse it when configuring, not at the first code
# block. Also run on its own (cmake -DNAME=... -DPARSER=... -P this file) by a
# test.

set(WENDLE_GRAMMAR_MIN_VERSION 13)
set(WENDLE_GRAMMAR_MAX_VERSION 14)

function(wendle_check_grammar_version name parser)
  file(STRINGS "${parser}" version_line REGEX "^#define LANGUAGE_VERSION [0-9]+" LIMIT_COUNT 1)
  string(REGEX REPLACE "^#define LANGUAGE_VERSION ([0-9]+).*" "\\1" version "${version_line}")
  if(NOT version MATCHES "^[0-9]+$")
    message(FATAL_ERROR "grammar ${name}: no language version stated in ${parser}")
  endif()
  if(version LESS WENDLE_GRAMMAR_MIN_VERSION OR version GREATER WENDLE_GRAMMAR_MAX_VERSION)
    message(FATAL_ERROR "grammar ${name}: language version ${version} is outside "
      "${WENDLE_GRAMMAR_MIN_VERSION}-${WENDLE_GRAMMAR_MAX_VERSION}, which the tree-sitter runtime loads")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED NAME AND DEFINED PARSER)
  wendle_check_grammar_version("${NAME}" "${PARSER}")
  message(STATUS "grammar ${NAME}: language version accepted")
endif()
