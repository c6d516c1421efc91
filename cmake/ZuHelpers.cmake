# zu_add_library(<target> DIRS <dir>... [LIBS <lib>...] [EXCLUDE <file>...])
# A static library made of every .cpp/.c in the named folders (less the
# EXCLUDE files, given by name, which another target compiles); the folders
# are its public include paths, so code includes headers by their bare names.
function(zu_add_library target)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS;EXTRA_SOURCES;EXTRA_INCLUDES;EXCLUDE" ${ARGN})
  set(sources ${ARG_EXTRA_SOURCES})
  set(incs)
  foreach(d ${ARG_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c)
    foreach(x ${ARG_EXCLUDE})
      list(FILTER s EXCLUDE REGEX "/${x}$")
    endforeach()
    list(APPEND sources ${s})
    list(APPEND incs ${CMAKE_CURRENT_SOURCE_DIR}/${d})
  endforeach()
  if(NOT sources)
    message(FATAL_ERROR "${target}: no sources in ${ARG_DIRS}")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${incs} ${ARG_EXTRA_INCLUDES})
  target_link_libraries(${target} PUBLIC ${ARG_LIBS})
endfunction()

# zu_add_test_program(<name> SOURCES <file>... LIBS <lib>...)
# A GoogleTest executable linked with the test helpers; the caller registers it.
function(zu_add_test_program name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zu_testsupport GTest::gtest_main GTest::gtest ${ZU_GMOCK_LIB} Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    ZU_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    ZU_GOLDEN_DIR="${PROJECT_SOURCE_DIR}/tests/golden"
    ZU_SHARED_DATA_DIR="${PROJECT_SOURCE_DIR}/../shared/data")
endfunction()

# zu_add_test_dir(<name> LIBS <lib>... [SOURCES extra...] [EXCLUDE file...] [PROPERTIES ...])
# One GoogleTest executable from every *_test.cpp in the current folder (less
# EXCLUDE), registered with CTest at test time (works under the cross emulator).
# A folder without tests, or an EXCLUDE that names no test of the folder,
# fails the configure: a lost or renamed test file must not pass unseen.
function(zu_add_test_dir name)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES;EXCLUDE;PROPERTIES" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(x ${ARG_EXCLUDE})
    if(NOT ${CMAKE_CURRENT_SOURCE_DIR}/${x} IN_LIST tests)
      message(FATAL_ERROR "${name}: EXCLUDE names ${x}, which is no test of ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    list(REMOVE_ITEM tests ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  if(NOT tests)
    message(FATAL_ERROR "${name}: no *_test.cpp in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  zu_add_test_program(${name} SOURCES ${tests} ${ARG_SOURCES} LIBS ${ARG_LIBS})
  zu_discover_tests(${name} PROPERTIES ${ARG_PROPERTIES})
endfunction()

# zu_check_test_folders(<root>)
# Fails the configure when a folder under <root> holds tests (*_test.cpp) but
# no CMakeLists.txt, since no test program would build them.
function(zu_check_test_folders root)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${root}/*_test.cpp)
  foreach(t ${tests})
    get_filename_component(d ${t} DIRECTORY)
    if(d STREQUAL root OR NOT EXISTS ${d}/CMakeLists.txt)
      message(FATAL_ERROR "${d} holds tests but no CMakeLists.txt of its own to build them")
    endif()
  endforeach()
endfunction()

# zu_discover_tests(<program> [TEST_SUFFIX <suffix>] [PROPERTIES ...])
# Registers a test program's cases with CTest at test time. Every case gets a
# time-out of ZU_TEST_TIMEOUT seconds so that a hung test fails instead of
# holding the run; PROPERTIES may give a longer TIMEOUT where a case says why.
set(ZU_TEST_TIMEOUT 120)
function(zu_discover_tests name)
  cmake_parse_arguments(ARG "" "TEST_SUFFIX" "PROPERTIES" ${ARGN})
  set(props TIMEOUT ${ZU_TEST_TIMEOUT})
  # A later TIMEOUT in the list overrides the default one.
  list(APPEND props ${ARG_PROPERTIES})
  set(suffix)
  if(ARG_TEST_SUFFIX)
    set(suffix TEST_SUFFIX ${ARG_TEST_SUFFIX})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 ${suffix}
    PROPERTIES ${props})
endfunction()

# zu_kit_library_options(<target>)
# For a shared library that stands in for the camera's own (which is never
# built with the sanitizers): in a sanitizer build its globals get no
# redzones and are not registered. Linked with link-time optimisation, such a
# library and a program each register libstdc++'s inline variables
# (std::piecewise_construct, std::to_chars' table) as their own; the dynamic
# linker makes each one object, which AddressSanitizer takes for one name
# defined twice, and it ends the program before main. Its code stays
# instrumented, and the programs' own globals stay checked.
function(zu_kit_library_options target)
  if(NOT ZU_SANITIZE)
    return()
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(no_globals --param=asan-globals=0)
  else()
    set(no_globals "SHELL:-mllvm -asan-globals=0")
  endif()
  # At link too: with link-time optimisation the code is made there.
  target_compile_options(${target} PRIVATE ${no_globals})
  target_link_options(${target} PRIVATE ${no_globals})
endfunction()
