# Build settings for test code (suites, their fixtures and drivers). The test command builds the
# program four times on machines as small as two cores, and test files cost the most: each one
# parses GoogleTest and much of the standard library again, then optimises large test bodies.
#
# - GoogleTest and the most used standard headers are precompiled once per test target that
#   compiles in more than one translation unit.
# - Test code is optimised at -O1 in the plain build: the program's own libraries keep the build
#   type's level (-O3 in Release), so what the tests check is the optimised program; only the test
#   bodies around it build faster. Under the address sanitizer the test code is not optimised at
#   all: instrumenting large test bodies at -O1 took twice the processor time of -O0, and the
#   sanitizers check unoptimised code as fully (but for the object-size check, which in the test
#   bodies then knows fewer sizes).
# - Test code compiles in unity batches of sixteen files, twice the program's.
option(T4_TEST_PCH "Precompile GoogleTest and the standard headers for test targets" ON)

set(T4_TEST_PCH_HEADERS
    <gtest/gtest.h>
    <algorithm>
    <cmath>
    <cstdint>
    <cstdio>
    <cstring>
    <filesystem>
    <fstream>
    <functional>
    <map>
    <memory>
    <optional>
    <sstream>
    <string>
    <vector>)

# t4_test_code(TARGET [NO_GTEST]): NO_GTEST for test code that does not link GoogleTest.
function(t4_test_code target)
  cmake_parse_arguments(ARG "NO_GTEST" "" "" ${ARGN})
  if(T4_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  else()
    target_compile_options(${target} PRIVATE -O1)
  endif()
  # gcc 12 at -O1 inlines libstdc++'s std::string copies and concatenations in table-driven tests
  # only partly and then reports them as out of bounds, overflowing or over-reading (false positives
  # inside char_traits, e.g. `std::string(".H") + std::string(58, '.')`). Only test code is built at
  # -O1, so only test code leaves these three out; the sanitizer build checks the real bounds at run
  # time. Other compilers keep them.
  target_compile_options(
    ${target} PRIVATE
    "$<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread>")
  # A header compiled ahead pays off only where several translation units read it: for a target
  # that compiles as one (a single unity batch, or a single file) it is parsed as often either way,
  # and writing and reading it back cost about 11 s of processor time more (some 20 targets of the
  # release and address sanitizer trees, 6 of the thread sanitizer's).
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources units)
  set(batch 16)
  if(CMAKE_UNITY_BUILD)
    math(EXPR units "(${units} + ${batch} - 1) / ${batch}")
  endif()
  if(T4_TEST_PCH AND units GREATER 1)
    set(headers ${T4_TEST_PCH_HEADERS})
    if(ARG_NO_GTEST)
      list(REMOVE_ITEM headers <gtest/gtest.h>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
  endif()
  # Test files are small beside the headers they parse: batches twice the program's size take
  # about a sixth less processor time than batches of eight, and a suite still compiles in several.
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${batch})
endfunction()
