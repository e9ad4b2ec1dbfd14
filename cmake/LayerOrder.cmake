# Checks that every include of the libraries goes down the layer order
#   platform -> foundation -> math -> link -> graphics -> ui
# with geodane a ground library beside them. Every object library sees the whole source tree, so the compiler
# cannot refuse an upward include; this script does. Run as
#   cmake -DQOR_SOURCE_DIR=<source tree> -P LayerOrder.cmake
# It prints file:line, the include and the rule it breaks for each offence, and fails when there is any.
#
# Rules:
# - a library file of a layer includes its own layer, the layers to its left, and geodane;
# - geodane includes nothing of the layers or the programs;
# - a test of a qorcore subsystem links the whole of qorcore, so it may include any layer as well as the shared
#   test helpers (testsupport/); platform tests link the platform alone and keep to its rule (plus testsupport/);
# - nothing in these folders includes a program (brontal, velsin, orlith, ostrel, tarvix, tools, fuzz, bench);
# - in the whole tree, a file includes no tests/ folder but its own: helpers that several test programs use live in
#   testsupport/, so no test program is built from another's sources.
cmake_minimum_required(VERSION 3.25)

if(NOT QOR_SOURCE_DIR)
  get_filename_component(QOR_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(layers platform foundation math link graphics ui)
set(programs brontal velsin orlith ostrel tarvix tools fuzz bench)
list(JOIN programs "|" program_pattern)

# Upward includes the design keeps on purpose, as "<file>|<included file>|<reason>".
set(exceptions
  "qorcore/foundation/DataShare.h|qorcore/math/DoubleArray.h|the shared data store holds the maths value types"
  "qorcore/foundation/DataShare.h|qorcore/math/IntArray.h|the shared data store holds the maths value types"
  "qorcore/foundation/DataShare.h|qorcore/math/Transform.h|the shared data store holds the maths value types"
  "qorcore/foundation/DataShare.h|qorcore/math/Vector.h|the shared data store holds the maths value types"
  "qorcore/foundation/UnitTestDoubleArray.cpp|qorcore/math/DoubleArray.h|the self test exercises the maths arrays"
  "qorcore/foundation/UnitTestDoubleArray.cpp|qorcore/math/RandomDataGenerator.h|the self test fills them at random")

# The layer (or "geodane", "testsupport", a program's name) an include names; empty for anything outside the tree
# (system and Qt headers, a file beside the includer).
function(qor_include_owner include out)
  set(owner "")
  string(REPLACE "/" ";" parts "${include}")
  list(LENGTH parts count)
  list(GET parts 0 first)
  if(first STREQUAL "qorcore" AND count GREATER 2)
    list(GET parts 1 owner)
  elseif(first STREQUAL "platform" OR first STREQUAL "geodane" OR first STREQUAL "testsupport")
    set(owner ${first})
  elseif(first IN_LIST programs AND count GREATER 1)
    set(owner ${first})
  endif()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

# The rule an include from a file of <layer> breaks, or empty when it keeps to the order.
function(qor_broken_rule layer is_test owner out)
  set(rule "")
  list(FIND layers "${layer}" from)
  list(FIND layers "${owner}" to)
  if(owner IN_LIST programs)
    set(rule "the libraries include no program")
  elseif(layer STREQUAL "geodane")
    if(NOT owner STREQUAL "geodane" AND NOT (is_test AND owner STREQUAL "testsupport"))
      set(rule "geodane is a ground library and includes nothing of the layers")
    endif()
  elseif(owner STREQUAL "testsupport")
    if(NOT is_test)
      set(rule "only tests include the shared test helpers")
    endif()
  elseif(to GREATER from AND NOT (is_test AND NOT layer STREQUAL "platform"))
    set(rule "${layer} may include only platform -> ... -> ${layer}, not ${owner}")
  endif()
  set(${out} "${rule}" PARENT_SCOPE)
endfunction()

set(folders platform geodane)
foreach(sub foundation math link graphics ui)
  list(APPEND folders qorcore/${sub})
endforeach()

# The include lines of a file whose text matches <pattern>, as "<line number>|<included file>"; empty otherwise.
function(qor_include_lines file pattern out)
  set(found "")
  file(READ "${QOR_SOURCE_DIR}/${file}" content)
  # Most files include nothing of interest; only the others are walked line by line (for the numbers).
  if(content MATCHES "${pattern}")
    # A list splits at ";" and keeps "[...]" together, so both are masked before the lines become one.
    string(REPLACE ";" "<semicolon>" content "${content}")
    string(REPLACE "[" "<open>" content "${content}")
    string(REPLACE "]" "<close>" content "${content}")
    string(REPLACE "\n" ";" all "${content}")
    set(number 0)
    foreach(line IN LISTS all)
      math(EXPR number "${number} + 1")
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        list(APPEND found "${number}|${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(offences 0)
set(used "")
foreach(folder ${folders})
  get_filename_component(layer "${folder}" NAME)
  file(GLOB_RECURSE files RELATIVE "${QOR_SOURCE_DIR}" "${QOR_SOURCE_DIR}/${folder}/*.h"
    "${QOR_SOURCE_DIR}/${folder}/*.hpp" "${QOR_SOURCE_DIR}/${folder}/*.cpp")
  list(SORT files)
  foreach(file ${files})
    set(is_test FALSE)
    if(file MATCHES "/tests/")
      set(is_test TRUE)
    endif()
    qor_include_lines("${file}"
      "#[ \t]*include[ \t]*[<\"](qorcore|platform|geodane|testsupport|${program_pattern})/" lines)
    foreach(entry ${lines})
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 0 number)
      list(GET fields 1 include)
      qor_include_owner("${include}" owner)
      if(NOT owner OR owner STREQUAL layer)
        continue()
      endif()
      qor_broken_rule("${layer}" ${is_test} "${owner}" rule)
      if(NOT rule)
        continue()
      endif()
      set(excused FALSE)
      foreach(exception ${exceptions})
        string(REPLACE "|" ";" fields "${exception}")
        list(GET fields 0 exceptionFile)
        list(GET fields 1 exceptionInclude)
        if(file STREQUAL exceptionFile AND include STREQUAL exceptionInclude)
          set(excused TRUE)
          list(APPEND used "${exception}")
        endif()
      endforeach()
      if(NOT excused)
        message("${file}:${number}: #include \"${include}\" goes up: ${rule}")
        math(EXPR offences "${offences} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

# Includes of a tests/ folder, in every source folder (not the whole tree: a build folder may sit inside it).
foreach(folder platform geodane qorcore testsupport ${programs} components)
  file(GLOB_RECURSE files RELATIVE "${QOR_SOURCE_DIR}" "${QOR_SOURCE_DIR}/${folder}/*.h"
    "${QOR_SOURCE_DIR}/${folder}/*.hpp" "${QOR_SOURCE_DIR}/${folder}/*.cpp")
  list(SORT files)
  foreach(file ${files})
    set(own "")
    if(file MATCHES "^(.*)/tests/")
      set(own "${CMAKE_MATCH_1}")
    endif()
    qor_include_lines("${file}" "#[ \t]*include[ \t]*[<\"][^>\"]*/tests/" lines)
    foreach(entry ${lines})
      string(REPLACE "|" ";" fields "${entry}")
      list(GET fields 0 number)
      list(GET fields 1 include)
      if(include MATCHES "^(.*)/tests/" AND NOT CMAKE_MATCH_1 STREQUAL own)
        message("${file}:${number}: #include \"${include}\" reaches into another program's tests: shared test "
          "helpers live in testsupport/")
        math(EXPR offences "${offences} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

foreach(exception ${exceptions})
  string(REPLACE "|" ";" fields "${exception}")
  list(GET fields 0 exceptionFile)
  list(GET fields 1 exceptionInclude)
  list(GET fields 2 reason)
  if(exception IN_LIST used)
    message(STATUS "kept: ${exceptionFile} includes ${exceptionInclude}: ${reason}")
  else()
    # A listed exception that no longer happens would excuse the next one silently.
    message("${exceptionFile} no longer includes ${exceptionInclude}: take it off the exceptions")
    math(EXPR offences "${offences} + 1")
  endif()
endforeach()

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} include(s) break the layer order (see README, Layout)")
endif()
message(STATUS "Every include of the libraries keeps to the layer order")
