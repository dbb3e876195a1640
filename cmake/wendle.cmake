# Helpers that make a component, its test binary, a benchmark or a fuzz target
# a one-line declaration.

set_property(GLOBAL PROPERTY WENDLE_LAYER_LINES "")
include(works)

# wendle_batched(TARGET [UNITY] [TESTS] [PCH header...])
# What makes a cold build cheap. With WENDLE_UNITY and UNITY the target's
# sources are compiled in batches (WENDLE_UNITY_BATCH_SIZE files): the headers
# most of them include are read, and the inline functions and templates they
# share are compiled, once a batch, not once a file. File-local names must then
# differ between the files of a component (two `namespace {}` helpers of one
# name break a batch: rename one). With WENDLE_PCH the standard headers, for
# TESTS GoogleTest's, and the PCH headers given (a hub most sources include,
# as [["dir/name.hpp"]]) are precompiled. A target without PCH headers of its
# own takes the standard (or the test) headers precompiled once for the whole
# build; one with its own precompiles them all for itself.
function(wendle_batched target)
  cmake_parse_arguments(ARG "UNITY;TESTS" "" "PCH" ${ARGN})
  if(WENDLE_UNITY AND ARG_UNITY)
    set(size ${WENDLE_UNITY_BATCH_SIZE})
    if(ARG_TESTS)
      set(size ${WENDLE_TEST_UNITY_BATCH_SIZE})
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  endif()
  if(NOT WENDLE_PCH)
    return()
  endif()
  if(ARG_PCH)
    wendle_pch_headers(headers ${ARG_TESTS} ${ARG_PCH})
    target_precompile_headers(${target} PRIVATE ${headers})
    return()
  endif()
  if(ARG_TESTS)
    set(donor wendle_pch_tests)
  else()
    set(donor wendle_pch_std)
  endif()
  if(NOT TARGET ${donor})
    # The flags that decide whether a precompiled header fits are the
    # project-wide ones every target shares (warnings, sanitizers, language
    # level); GCC refuses one that doesn't fit (-Winvalid-pch, an error with
    # WENDLE_WERROR) rather than reading it wrongly.
    set(source "${CMAKE_BINARY_DIR}/${donor}.cpp")
    if(NOT EXISTS "${source}")
      file(WRITE "${source}" "// Holds the headers every target precompiles.\n")
    endif()
    add_library(${donor} OBJECT "${source}")
    wendle_pch_headers(headers ${ARG_TESTS})
    target_precompile_headers(${donor} PRIVATE ${headers})
    target_compile_options(${donor} PRIVATE -pthread)
    if(ARG_TESTS)
      target_link_libraries(${donor} PRIVATE GTest::gmock)
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
  # -pthread defines _REENTRANT, which the standard headers read: every
  # target on the shared headers compiles with it, as most do anyway.
  target_compile_options(${target} PRIVATE -pthread)
endfunction()

# wendle_pch_headers(OUT TESTS header...) the standard headers, GoogleTest's
# when TESTS is true, and the headers given, for C++ sources alone (a
# component's C files compile as before).
function(wendle_pch_headers out tests)
  set(headers <algorithm> <array> <chrono> <cstdint> <filesystem> <functional> <map> <memory> <optional> <set>
    <span> <string> <string_view> <unordered_map> <utility> <variant> <vector>)
  if(tests)
    list(APPEND headers <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  list(APPEND headers ${ARGN})
  list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
  list(TRANSFORM headers APPEND ">")
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# wendle_component(NAME [SEPARATE] [DEPENDS component...] [LIBS target...] [EXCLUDE regex...] [PCH header...])
# A static library of every .cpp under src/NAME. Platform files named *_macos.cpp
# are left out on Linux and *_linux.cpp elsewhere. DEPENDS names other components
# (the layering check holds the code to them); LIBS are outside libraries.
# SEPARATE compiles each source on its own, for a component whose files still
# share file-local names (see wendle_batched).
function(wendle_component name)
  cmake_parse_arguments(ARG "SEPARATE" "" "DEPENDS;LIBS;EXCLUDE;PCH" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/src/${name}/*.cpp" "${CMAKE_SOURCE_DIR}/src/${name}/*.c")
  if(APPLE)
    list(FILTER sources EXCLUDE REGEX "_linux\\.(cpp|c)$")
  else()
    list(FILTER sources EXCLUDE REGEX "_macos\\.(cpp|c)$")
  endif()
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${pattern}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} ${scope} ${ARG_DEPENDS} ${ARG_LIBS})
  wendle_record_built_with(${name} ${ARG_LIBS})
  if(sources)
    if(ARG_SEPARATE)
      wendle_batched(${name} PCH ${ARG_PCH})
    else()
      wendle_batched(${name} UNITY PCH ${ARG_PCH})
    endif()
  endif()
  string(JOIN " " deps_text ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY WENDLE_LAYER_LINES "${name}: ${deps_text}")
endfunction()

# wendle_tests(COMPONENT [SOURCES file...] [LIBS target...] [PCH header...])
# The GoogleTest binary COMPONENT_tests from tests/COMPONENT/*.cpp (or SOURCES),
# linked with the component and the shared test support.
function(wendle_tests component)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PCH" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${component}/*.cpp")
    # Fuzz targets and tools in the tests folder are built on their own. Only
    # the path inside the tests folder counts: a checkout in a folder named
    # "fuzz" or "tools" must still build its tests.
    set(ARG_SOURCES "")
    foreach(source IN LISTS found)
      file(RELATIVE_PATH inside "${CMAKE_SOURCE_DIR}/tests/${component}" "${source}")
      if(NOT inside MATCHES "(^|/)(fuzz|tools)/")
        list(APPEND ARG_SOURCES "${source}")
      endif()
    endforeach()
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  set(target ${component}_tests)
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${component} wendle_test_support ${ARG_LIBS} GTest::gmock wendle_test_main)
  # Batched like the components: each test file keeps its helpers and tests in
  # a namespace named after the file (settings_test.cpp: settings_tests), so
  # that files of one batch don't meet each other's names and using-lines.
  wendle_batched(${target} UNITY TESTS PCH ${ARG_PCH})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  # Run from CTest's own folder: a test finds its data through
  # tests/support/source_root.hpp, never through the current folder.
  # Listing a large binary's tests starts it under the sanitizers: seconds on
  # a loaded machine, past the 5 s CTest gives a listing by default.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300)
  # The same tests once more, all in one process in their declared order: a
  # test that passes only in a process of its own leans on state another
  # test leaves, and would hide a fault in that state. Started early (the
  # cost) and given the time a whole binary takes on a small busy machine.
  # It runs with only the path, the home folder and the display (with its X
  # authority) of the runner's environment: what its tests need of the
  # process the binary sets itself (tests/support/test_main.cpp), as it does
  # for a developer who starts it by hand.
  add_test(NAME ${target}.whole COMMAND sh -c
    "exec env -i PATH=\"$PATH\" HOME=\"$HOME\" \${DISPLAY:+DISPLAY=\"$DISPLAY\"} \${XAUTHORITY:+XAUTHORITY=\"$XAUTHORITY\"} \"$0\" --gtest_brief=1"
    $<TARGET_FILE:${target}>)
  set_tests_properties(${target}.whole PROPERTIES COST 10000 TIMEOUT 2400)
endfunction()

# wendle_bench(NAME SOURCES file... [LIBS target...])
# A Google Benchmark program in build-release/bench, run by scripts/bench.
function(wendle_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
endfunction()

# wendle_fuzz(NAME SOURCE file CORPUS dir [LIBS target...] [HANG_SECONDS n]
#             [MUTATE_TEST label MUTATE_RUNS n MUTATE_SEED s])
# With WENDLE_FUZZ a libFuzzer binary; with WENDLE_FUZZ_MUTATE a NAME_mutate
# binary in the test build that runs the target over random edits of its
# corpus (tests/support/fuzz_mutate.cpp); always a test that replays every file
# of the corpus folder through the same entry point, so CI runs the corpus.
# MUTATE_TEST builds the random-edit runner in every test build and adds the
# test fuzz_mutate.LABEL, n edits from seed s, so CI runs those too.
# HANG_SECONDS arms the runners' hang guard (tests/support/fuzz_hang.hpp).
function(wendle_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE;CORPUS;MUTATE_TEST;MUTATE_RUNS;MUTATE_SEED;HANG_SECONDS" "LIBS" ${ARGN})
  if(WENDLE_FUZZ)
    add_executable(${name} ${ARG_SOURCE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  endif()
  if(WENDLE_TESTS)
    wendle_fuzz_main(main replay "${ARG_HANG_SECONDS}")
    add_executable(${name}_replay ${ARG_SOURCE})
    target_link_libraries(${name}_replay PRIVATE ${main} ${ARG_LIBS})
    target_include_directories(${name}_replay PRIVATE "${CMAKE_SOURCE_DIR}/tests")
    set_target_properties(${name}_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests/fuzz")
    add_test(NAME fuzz_replay.${name} COMMAND ${name}_replay "${ARG_CORPUS}")
    if(WENDLE_FUZZ_MUTATE OR ARG_MUTATE_TEST)
      wendle_fuzz_main(main mutate "${ARG_HANG_SECONDS}")
      add_executable(${name}_mutate ${ARG_SOURCE})
      target_link_libraries(${name}_mutate PRIVATE ${main} ${ARG_LIBS})
      target_include_directories(${name}_mutate PRIVATE "${CMAKE_SOURCE_DIR}/tests")
      set_target_properties(${name}_mutate PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
    endif()
    if(ARG_MUTATE_TEST)
      add_test(NAME fuzz_mutate.${ARG_MUTATE_TEST}
        COMMAND ${name}_mutate "${ARG_CORPUS}" ${ARG_MUTATE_RUNS} ${ARG_MUTATE_SEED}
        WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
      # A hang bound only: a sanitized run beside a CPU hog took 15 times as
      # long as on a quiet machine.
      set_tests_properties(fuzz_mutate.${ARG_MUTATE_TEST} PROPERTIES TIMEOUT 1200)
    endif()
  endif()
endfunction()

# wendle_fuzz_main(OUT replay|mutate SECONDS) names in OUT the main() of the
# corpus runners (tests/support/fuzz_KIND.cpp), compiled once for every fuzz
# target of the same hang guard (none when SECONDS is empty).
function(wendle_fuzz_main out kind seconds)
  set(main wendle_fuzz_${kind}_main)
  if(seconds)
    string(APPEND main _${seconds}s)
  endif()
  if(NOT TARGET ${main})
    add_library(${main} OBJECT "${CMAKE_SOURCE_DIR}/tests/support/fuzz_${kind}.cpp")
    if(seconds)
      target_compile_definitions(${main} PRIVATE FUZZ_HANG_SECONDS=${seconds})
    endif()
  endif()
  set(${out} ${main} PARENT_SCOPE)
endfunction()

# wendle_planned_layer(NAME [DEPENDS component...])
# A component named in WENDLE_COMPONENTS before its folder exists: its layer
# line is written all the same, so the first file put there is held to it.
# A folder that declares the component itself wins.
function(wendle_planned_layer name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  string(JOIN " " deps_text ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY WENDLE_PLANNED_LINES "${name}: ${deps_text}")
endfunction()

# Writes build/layers.txt: each component and the components it declared, read
# by the layering check, then the planned ones no folder declared.
function(wendle_write_layers)
  get_property(lines GLOBAL PROPERTY WENDLE_LAYER_LINES)
  get_property(planned GLOBAL PROPERTY WENDLE_PLANNED_LINES)
  set(declared "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ":.*" "" name "${line}")
    list(APPEND declared "${name}")
  endforeach()
  foreach(line IN LISTS planned)
    string(REGEX REPLACE ":.*" "" name "${line}")
    if(NOT name IN_LIST declared)
      list(APPEND lines "${line}")
    endif()
  endforeach()
  string(JOIN "\n" text ${lines})
  file(WRITE "${CMAKE_BINARY_DIR}/layers.txt" "${text}\n")
endfunction()
