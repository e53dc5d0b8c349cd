# Writes the names of a GoogleTest program's test suites to a file, one a line, for CTest to run each
# suite as one test (see notebook_gtests in CMakeLists.txt). Run after the program is linked:
#   cmake -D PROGRAM=<program> -D OUTPUT=<file> -P list_gtest_suites.cmake
# A program that cannot list its tests fails the build, as does one with no test at all.
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
    OUTPUT_FILE "${OUTPUT}.listing"
    ERROR_VARIABLE errors
    RESULT_VARIABLE result
    TIMEOUT 30)
if(NOT result EQUAL 0)
    file(READ "${OUTPUT}.listing" listing)
    message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${result}):\n${listing}${errors}")
endif()

# The listing names each suite on a line of its own that ends in a dot (and, for a typed suite, a
# comment), followed by its tests indented by two spaces. Other lines (gtest_main's greeting) end
# otherwise. Only the suites' lines are read as CMake list items: a test's line may hold anything
# its parameter prints, semicolons and brackets included.
file(STRINGS "${OUTPUT}.listing" suite_lines REGEX "^[^ #][^ ]*\\.(  #.*)?$")
file(REMOVE "${OUTPUT}.listing")
set(suites "")
foreach(line IN LISTS suite_lines)
    string(REGEX REPLACE "\\.(  #.*)?$" "" suite "${line}")
    string(APPEND suites "${suite}\n")
endforeach()
if(suites STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} lists no test suite")
endif()
file(WRITE "${OUTPUT}" "${suites}")
