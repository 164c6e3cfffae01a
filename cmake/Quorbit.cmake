# Shared build rules: warnings, sanitizers, and small helpers for the
# library, test, benchmark and fuzz targets of every folder.

add_library(quorbit_options INTERFACE)
target_compile_options(quorbit_options INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(QUORBIT_SANITIZE)
  target_compile_options(quorbit_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(quorbit_options INTERFACE -fsanitize=address,undefined)
endif()
if(QUORBIT_FUZZ)
  # Coverage feedback for libFuzzer reaches into every library, not only the
  # fuzz targets' own files.
  target_compile_options(quorbit_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# quorbit_library(<name> SOURCES ... [DEPS ...])
# One static library per source folder; its include root is src/, so code
# includes "curves/curve_store.h" and the like.
function(quorbit_library name)
  cmake_parse_arguments(L "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC quorbit_options ${L_DEPS})
endfunction()

# quorbit_test(<name> SOURCES ... [LIBS ...] [ENV var=value ...])
# One test executable, registered with CTest as one test.
function(quorbit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE quorbit_options ${T_LIBS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(T_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENV}")
  endif()
endfunction()

# quorbit_fuzzer(<name> SOURCES ... [LIBS ...])
function(quorbit_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE quorbit_options ${F_LIBS})
endfunction()

# Adds the subfolders in the given order when they exist, so a subsystem's
# folder joins the build by having a CMakeLists.txt.
macro(quorbit_add_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endmacro()

# quorbit_bench(<name> SOURCES ... [LIBS ...])
function(quorbit_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE quorbit_options ${B_LIBS} benchmark::benchmark)
endfunction()
