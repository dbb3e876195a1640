# The works table of the Open source page comes from what the program is
# really made from. Each component records the header-only and static
# libraries it compiles in (wendle_record_built_with, from wendle_component);
# the shared ones are read from the linked program itself. The program is
# linked once without the table, tools/licenses.py reads that link (ldd) and
# the recorded list and writes the table, and the program is linked again
# with it: the table adds no library, so both links load the same ones.

# wendle_record_built_with(COMPONENT lib...) notes on COMPONENT which of the
# libraries it links are compiled in: static archives, header-only targets
# (by their package's CMake config file or a WENDLE_PACKAGE_FILE property),
# and our own static builds of a package's sources (WENDLE_PACKAGE_FILE).
function(wendle_record_built_with component)
  foreach(lib IN LISTS ARGN)
    if(NOT TARGET ${lib})
      if(lib MATCHES "\\.a$")
        set_property(TARGET ${component} APPEND PROPERTY WENDLE_BUILT_WITH "static\t${lib}\t${lib}")
      endif()
      continue()
    endif()
    get_target_property(file ${lib} WENDLE_PACKAGE_FILE)
    if(file)
      set_property(TARGET ${component} APPEND PROPERTY WENDLE_BUILT_WITH "header\t${lib}\t${file}")
      continue()
    endif()
    get_target_property(imported ${lib} IMPORTED)
    if(NOT imported)
      continue()
    endif()
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
      get_target_property(includes ${lib} INTERFACE_INCLUDE_DIRECTORIES)
      if(links)
        wendle_record_built_with(${component} ${links})
      elseif(includes)
        # Header-only: its headers may lie in /usr/include with everyone
        # else's, so its package is found through its config file.
        string(REGEX REPLACE "::.*$" "" prefix "${lib}")
        set(config "")
        if(DEFINED ${prefix}_DIR AND IS_DIRECTORY "${${prefix}_DIR}")
          file(GLOB config "${${prefix}_DIR}/*onfig.cmake")
        endif()
        if(NOT config)
          message(FATAL_ERROR "the header-only library ${lib} has no file to tell its package by: "
            "give it a WENDLE_PACKAGE_FILE property")
        endif()
        list(GET config 0 config)
        set_property(TARGET ${component} APPEND PROPERTY WENDLE_BUILT_WITH "header\t${lib}\t${config}")
      endif()
    elseif(type STREQUAL "STATIC_LIBRARY" OR type STREQUAL "UNKNOWN_LIBRARY")
      get_target_property(location ${lib} IMPORTED_LOCATION)
      if(NOT location)
        get_target_property(location ${lib} IMPORTED_LOCATION_RELEASE)
      endif()
      if(location MATCHES "\\.a$")
        set_property(TARGET ${component} APPEND PROPERTY WENDLE_BUILT_WITH "static\t${lib}\t${location}")
      endif()
    endif()
  endforeach()
endfunction()

# wendle_built_with_of(OUT target) every entry recorded on the target and on
# the components it links, each once.
function(wendle_built_with_of out target)
  set(seen "")
  set(todo ${target})
  set(entries "")
  while(todo)
    list(POP_FRONT todo item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen OR item MATCHES "^::@" OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(imported ${item} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(mine ${item} WENDLE_BUILT_WITH)
    if(mine)
      list(APPEND entries ${mine})
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${item} ${property})
      if(links)
        list(APPEND todo ${links})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES entries)
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# wendle_works_table(PROGRAM OUT) the custom command that writes the table OUT
# from the linked PROGRAM and the list of what it compiles in.
function(wendle_works_table program out)
  wendle_built_with_of(entries ${program})
  list(JOIN entries "\n" text)
  set(list "${CMAKE_CURRENT_BINARY_DIR}/built_with.txt")
  file(GENERATE OUTPUT "${list}" CONTENT "${text}\n")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(OUTPUT "${out}"
    COMMAND Python3::Interpreter "${CMAKE_SOURCE_DIR}/tools/licenses.py"
      --program $<TARGET_FILE:${program}> --built-with "${list}" --out "${out}"
    DEPENDS ${program} "${CMAKE_SOURCE_DIR}/tools/licenses.py" "${list}"
    COMMENT "Reading the packages wendle is built from"
    VERBATIM)
endfunction()
