# One ctest entry per GoogleTest suite: NAME.Suite runs EXE --gtest_filter=Suite.*, so a
# sanitizer build pays its process start once a suite, not once a case, and a failure still
# names the suite (GoogleTest's output names the case).
#
# In a CMakeLists: tarvel_gtest_suites(TARGET PREFIX [ENVIRONMENT ...]) lists the suites after
# each build. Run with -P: EXE, OUT, PREFIX, WORKDIR and ENVIRONMENT write the list.

if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${EXE}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 60)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${rc}):\n${listing}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(out "")
  foreach(line IN LISTS lines)
    # Suite lines start at the first column and end with a dot; cases are indented.
    if(line MATCHES "^([^ #][^ ]*)\\.(  #.*)?$")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND out
        "add_test([==[${PREFIX}${suite}]==] [==[${EXE}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${PREFIX}${suite}]==] PROPERTIES"
        " WORKING_DIRECTORY [==[${WORKDIR}]==] ENVIRONMENT [==[${ENVIRONMENT}]==])\n")
    endif()
  endforeach()
  file(WRITE "${OUT}" "${out}")
  return()
endif()

set(TARVEL_GTEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(tarvel_gtest_suites target prefix)
  cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${list_file}
    COMMAND ${CMAKE_COMMAND} -D EXE=$<TARGET_FILE:${target}> -D OUT=${list_file}
            -D PREFIX=${prefix} -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR}
            "-D ENVIRONMENT=${ARG_ENVIRONMENT}" -P ${TARVEL_GTEST_SUITES_SCRIPT}
    VERBATIM)
  file(WRITE ${include_file}
    "if(EXISTS [==[${list_file}]==])\n"
    "  include([==[${list_file}]==])\n"
    "else()\n"
    "  add_test([==[${prefix}NOT_BUILT]==] [==[${target}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
