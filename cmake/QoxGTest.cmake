# How the project's GoogleTest programs become CTest tests, one test per case.
include_guard(GLOBAL)
include(GoogleTest)

# qox_discover_gtests(<target> [LOCKS "<pattern>: <lock>..."...]
#                     [any argument of gtest_discover_tests...])
# Registers each case of a GoogleTest program, as gtest_discover_tests does,
# with scripts/gtest-verdict in front of the program (and of Wine, for Windows
# programs): a case passes only when its program says that it passed, and is
# reported as skipped only when GoogleTest skipped it.
#
# LOCKS gives CTest resource locks to the cases whose names ("Suite.Test", as
# in --gtest_filter, '*' for any run of characters) match a pattern, so that
# cases which share something across processes never run at the same time.
# A RESOURCE_LOCK in PROPERTIES locks every case, as a rule "*: <lock>" would.
function(qox_discover_gtests target)
  cmake_parse_arguments(D "" "TEST_PREFIX;TEST_LIST" "PROPERTIES;LOCKS" ${ARGN})
  if(NOT D_TEST_LIST)
    set(D_TEST_LIST ${target}_TESTS)
  endif()

  # The verdict runs the program through the emulator that the target already has.
  get_target_property(emulator ${target} CROSSCOMPILING_EMULATOR)
  get_filename_component(runner "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../scripts/gtest-verdict" ABSOLUTE)
  if(emulator)
    list(APPEND runner ${emulator})
  endif()
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${runner}")

  gtest_discover_tests(${target} ${D_UNPARSED_ARGUMENTS}
    TEST_PREFIX "${D_TEST_PREFIX}"
    TEST_LIST ${D_TEST_LIST}
    PROPERTIES SKIP_REGULAR_EXPRESSION "gtest-verdict: skipped" ${D_PROPERTIES})

  # The script below sets each matching case's locks anew, so it takes the
  # program's own lock along.
  list(FIND D_PROPERTIES RESOURCE_LOCK at)
  if(D_LOCKS AND at GREATER -1)
    math(EXPR at "${at} + 1")
    list(GET D_PROPERTIES ${at} lock)
    list(APPEND D_LOCKS "*: ${lock}")
  endif()
  if(D_LOCKS)
    _qox_gtest_locks(${target} "${D_TEST_PREFIX}" ${D_TEST_LIST} ${D_LOCKS})
  endif()
endfunction()

# Writes a CTest script that runs after the cases are discovered and locks
# each case with every lock whose pattern matches its name.
function(_qox_gtest_locks target prefix list)
  set(script "# Resource locks of the cases of ${target}.\n")
  string(APPEND script "foreach(qox_test IN LISTS ${list})\n  set(qox_locks)\n")
  foreach(rule IN LISTS ARGN)
    string(FIND "${rule}" ":" colon)
    if(colon LESS 1)
      message(FATAL_ERROR "${target}: a lock rule is \"<pattern>: <lock>...\", not \"${rule}\"")
    endif()
    string(SUBSTRING "${rule}" 0 ${colon} pattern)
    math(EXPR after "${colon} + 1")
    string(SUBSTRING "${rule}" ${after} -1 locks)
    string(STRIP "${pattern}" pattern)
    separate_arguments(locks)
    list(JOIN locks " " locks)
    # The pattern as a regular expression: everything literal but '*'.
    string(REGEX REPLACE "([][.+?()^$|\\\\{}])" "\\\\\\1" regex "${prefix}${pattern}")
    string(REPLACE "*" ".*" regex "${regex}")
    string(APPEND script "  if(qox_test MATCHES [==[^${regex}$]==])\n    list(APPEND qox_locks ${locks})\n  endif()\n")
  endforeach()
  string(APPEND script "  if(qox_locks)\n    list(REMOVE_DUPLICATES qox_locks)\n"
                       "    set_tests_properties(\"\${qox_test}\" PROPERTIES RESOURCE_LOCK \"\${qox_locks}\")\n  endif()\n"
                       "endforeach()\n")
  set(file "${CMAKE_CURRENT_BINARY_DIR}/${target}_locks.cmake")
  file(WRITE "${file}" "${script}")
  # After the script of gtest_discover_tests, which fills the list of cases.
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
