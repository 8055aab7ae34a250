# Small helpers so that a library, a program or a test folder is a few lines.

set(YQD_WARNINGS -Wall -Wextra -Werror)
# GCC 12 with optimisation reports a false overlap in std::string's
# inlined copies (-Wrestrict on char_traits); a compiler fault, not ours.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
   AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  list(APPEND YQD_WARNINGS -Wno-restrict)
endif()
if(YQD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# ThreadSanitizer (scripts/tsan builds only the tests that use threads, the
# `threads` label): -O1 and line tables alone keep that build small and its
# tests quick, and the reports' stacks still name file and line.
if(YQD_TSAN)
  if(YQD_SANITIZE)
    message(FATAL_ERROR "YQD_TSAN and YQD_SANITIZE exclude each other: "
                        "ThreadSanitizer does not run beside AddressSanitizer")
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(line_tables -gline-tables-only)
  else()
    set(line_tables -g1)
  endif()
  add_compile_options(-fsanitize=thread -O1 ${line_tables})
  add_link_options(-fsanitize=thread)
endif()

# Sources of a folder: every .cpp below it except tests/, fuzz/ and the
# folders named in EXCLUDE.
function(yqd_sources out dir)
  cmake_parse_arguments(A "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/(tests|fuzz)/")
  foreach(ex IN LISTS A_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# The include rules (cmake/layers.cmake): checked before anything compiles,
# in every build; the same step stages each unit's include root, and every
# source file is compiled against its own unit's root alone, so that an
# include outside the unit's arrows is a missing file for the compiler.
# Tests and fuzz targets see the whole tree.
include(${CMAKE_CURRENT_LIST_DIR}/layers.cmake)
set(YQD_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include-roots)
add_custom_target(yqd_include_rules
  COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DSTAGE=${YQD_INCLUDE_ROOTS}
          -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
  COMMENT "Checking the include rules and staging the include roots"
  VERBATIM)

function(yqd_include_roots name)
  get_target_property(srcs ${name} SOURCES)
  foreach(src IN LISTS srcs)
    if(src MATCHES "^\\$<")
      continue()  # objects of another target, compiled there
    endif()
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    if(rel MATCHES "^\\.\\./" OR NOT rel MATCHES "\\.(c|cc|cpp)$")
      continue()
    endif()
    if(rel MATCHES "(^|/)(tests|fuzz)/")
      set(root ${CMAKE_SOURCE_DIR})
    else()
      yqd_layer_unit_of(unit ${rel})
      if(unit STREQUAL "")
        message(FATAL_ERROR "${rel}: no include rule covers this folder (cmake/layers.cmake)")
      endif()
      yqd_layer_root_name(root_name ${unit})
      set(root ${YQD_INCLUDE_ROOTS}/${root_name})
    endif()
    set_source_files_properties(${src} PROPERTIES INCLUDE_DIRECTORIES ${root})
  endforeach()
endfunction()

# Position-independent code (every target here, shared libraries and the
# static libraries linked into them) otherwise treats each exported
# function as replaceable at load time and never inlines it into its
# callers: the bench's core loop and the engine lose their small helpers.
# Nothing here replaces a function of a library it loads.
set(YQD_CODEGEN -fno-semantic-interposition)

function(yqd_project_target name)
  target_compile_options(${name} PRIVATE ${YQD_WARNINGS} ${YQD_CODEGEN})
  yqd_include_roots(${name})
  add_dependencies(${name} yqd_include_rules)
endfunction()

# A libFuzzer target (built by scripts/fuzz with clang, the libraries
# beside it compiled with -fsanitize=fuzzer-no-link).
function(yqd_fuzz_target name)
  yqd_project_target(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()

# yqd_library(name STATIC|SHARED SOURCES ... [LIBS ...])
function(yqd_library name kind)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} ${kind} ${A_SOURCES})
  yqd_project_target(${name})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# yqd_program(name SOURCES ... [LIBS ...])
function(yqd_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  yqd_project_target(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

# yqd_tests(name DIR dir [LIBS ...] [THREADS file...]): every .cpp of dir
# becomes one GoogleTest program whose tests join ctest. THREADS names the
# files of dir whose tests run threads (the selector's workers, a
# procedure's worker and its stop, the clock's time lines, a debugger's stop
# from a second thread): the program's tests then carry the label
# `threads`, and the ThreadSanitizer build (YQD_TSAN, scripts/tsan) builds
# the program from those files alone; programs without them are left out
# of it. The target `thread_tests` builds every such program.
function(yqd_tests name)
  cmake_parse_arguments(A "" "DIR" "LIBS;THREADS" ${ARGN})
  if(NOT YQD_TESTS)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(YQD_TSAN)
    list(TRANSFORM A_THREADS PREPEND ${A_DIR}/ OUTPUT_VARIABLE srcs)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  yqd_project_target(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
      YQD_SOURCE_DIR="${CMAKE_SOURCE_DIR}" YQD_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(properties ENVIRONMENT "YQD_SIM=")
  if(A_THREADS)
    list(APPEND properties LABELS threads)
    if(NOT TARGET thread_tests)
      add_custom_target(thread_tests)
    endif()
    add_dependencies(thread_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                       PROPERTIES ${properties})
endfunction()
