# Helpers shared by every folder: sources are picked up from the folder itself, tests from its tests/ folder.

# qor_sources(<var> <dir>): the .cpp and .h files directly inside <dir>.
function(qor_sources out dir)
  file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# qor_object_library(<name> <dir> PCH <tier> [SUBDIRS ...] [LIBS ...]): one subsystem of a shared library, from
# <dir> and the named folders inside it; <tier> is the precompiled-header set its libraries make visible
# (QorBuildSpeed.cmake).
function(qor_object_library name dir)
  cmake_parse_arguments(ARG "" "PCH" "SUBDIRS;LIBS" ${ARGN})
  qor_sources(src ${dir})
  foreach(sub ${ARG_SUBDIRS})
    qor_sources(sub_src ${dir}/${sub})
    list(APPEND src ${sub_src})
  endforeach()
  add_library(${name} OBJECT ${src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  qor_precompile(${name} ${ARG_PCH})
endfunction()

# qor_tests(<name> <dir> LIBS ... [GUI] [PCH <tier>]): a GoogleTest program from <dir>/tests/*.cpp, registered
# with CTest; its precompiled headers are every Qt module's (GUI) unless <tier> says less.
function(qor_tests name dir)
  cmake_parse_arguments(ARG "GUI" "PCH" "LIBS" ${ARGN})
  if(NOT QOR_BUILD_TESTS)
    return()
  endif()
  file(GLOB src CONFIGURE_DEPENDS ${dir}/tests/*.cpp ${dir}/tests/*.h)
  if(NOT src)
    return()
  endif()
  add_executable(${name} ${src})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE qor_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE qor_testmain)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${dir}/tests)
  target_compile_definitions(${name} PRIVATE QOR_TEST_DATA_DIR="${dir}/tests/data")
  if(NOT ARG_PCH)
    set(ARG_PCH GUI)
  endif()
  qor_precompile(${name} ${ARG_PCH} TEST)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QOR_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
