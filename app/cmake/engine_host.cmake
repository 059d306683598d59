# The engine process host's own tests. They run from build/tests/engine_host,
# a folder of their own, because the host looks for engine programs beside the
# running executable: real engines (Go, Python, C#) and a stand-in under an
# undelivered kind's name are placed there, and nowhere near the other test
# binaries.
set(TB_HOST_TEST_DIR ${CMAKE_BINARY_DIR}/tests/engine_host)
set(TB_HOST_STANDINS ${CMAKE_CURRENT_SOURCE_DIR}/tests/engine_host/standins)

# The stand-in engine is compiled, so that it starts at once on a loaded
# machine and the tests' time limits measure the host alone.
add_executable(tavelbrook-host-standin ${TB_HOST_STANDINS}/standin_engine.cpp)
target_link_libraries(tavelbrook-host-standin PRIVATE tavelbrook_sidecar_common)
set_target_properties(tavelbrook-host-standin PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TB_HOST_TEST_DIR})

file(GLOB TB_HOST_TEST_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/tests/engine_host/*_test.cpp)
add_executable(tavelbrook-host-tests ${TB_HOST_TEST_SOURCES})
target_link_libraries(tavelbrook-host-tests PRIVATE tavelbrook_core GTest::gtest_main)
target_compile_definitions(tavelbrook-host-tests PRIVATE
                           TB_HOST_STANDIN="$<TARGET_FILE:tavelbrook-host-standin>")
set_target_properties(tavelbrook-host-tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TB_HOST_TEST_DIR})

# A small program that starts engines and ends in one of several ways, for the
# check that no engine outlives the program that started it.
add_executable(tavelbrook-host-driver ${CMAKE_CURRENT_SOURCE_DIR}/tests/engine_host/driver_main.cpp)
target_link_libraries(tavelbrook-host-driver PRIVATE tavelbrook_core)
set_target_properties(tavelbrook-host-driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TB_HOST_TEST_DIR})

set(TB_HOST_ENGINE_LINKS ${TB_HOST_TEST_DIR}/tavelbrook-shell-engine)
foreach(engine IN ITEMS go python csharp)
  list(APPEND TB_HOST_ENGINE_LINKS ${TB_HOST_TEST_DIR}/tavelbrook-${engine}-engine)
endforeach()
add_custom_command(
  OUTPUT ${TB_HOST_ENGINE_LINKS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TB_HOST_TEST_DIR}
  COMMAND ${CMAKE_COMMAND} -E create_symlink tavelbrook-host-standin
          ${TB_HOST_TEST_DIR}/tavelbrook-shell-engine
  COMMAND ${CMAKE_COMMAND} -E create_symlink ../../bin/tavelbrook-go-engine
          ${TB_HOST_TEST_DIR}/tavelbrook-go-engine
  COMMAND ${CMAKE_COMMAND} -E create_symlink ../../bin/tavelbrook-python-engine
          ${TB_HOST_TEST_DIR}/tavelbrook-python-engine
  COMMAND ${CMAKE_COMMAND} -E create_symlink ../../bin/tavelbrook-csharp-engine
          ${TB_HOST_TEST_DIR}/tavelbrook-csharp-engine
  VERBATIM)
add_custom_target(host-test-engines ALL DEPENDS ${TB_HOST_ENGINE_LINKS})
add_dependencies(host-test-engines tavelbrook-host-standin go-engine tavelbrook-python-engine)
if(TARGET tavelbrook-csharp-engine)
  add_dependencies(host-test-engines tavelbrook-csharp-engine)
endif()
add_dependencies(tavelbrook-host-tests host-test-engines)
add_dependencies(tavelbrook-host-driver host-test-engines)

gtest_discover_tests(tavelbrook-host-tests
                     WORKING_DIRECTORY ${TB_HOST_TEST_DIR}
                     PROPERTIES LABELS unit TIMEOUT 60 DISCOVERY_TIMEOUT 60)

add_test(NAME engine_host_engines_end_with_program
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/engine_host/engines_end_with_program.sh
                 $<TARGET_FILE:tavelbrook-host-driver>)
# Starts an interpreter and Mono: slow on a loaded machine.
set_tests_properties(engine_host_engines_end_with_program PROPERTIES LABELS unit TIMEOUT 300)

# Runs the command harness against the real Go engine. It needs the test core
# that routes the go flavour to its engine program; until that core is in the
# build the harness answers "not available yet" and the test reports itself
# skipped rather than passing.
add_test(NAME engine_host_invoke_go_flavour
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/engine_host/invoke_go_flavour.sh
                 $<TARGET_FILE:tavelbrook-invoke>)
set_tests_properties(engine_host_invoke_go_flavour PROPERTIES LABELS unit TIMEOUT 60
                                                              SKIP_RETURN_CODE 77)

# The benchmark's driver; built on demand by bench/engine-roundtrip only.
add_executable(tavelbrook-host-bench EXCLUDE_FROM_ALL
               ${CMAKE_SOURCE_DIR}/bench/engine-roundtrip.d/host_bench.cpp)
target_link_libraries(tavelbrook-host-bench PRIVATE tavelbrook_core)

# A test_regex call from the page's message text to the reply text, through
# the dispatcher and the Go engine program; built on demand by bench/bridge.
add_executable(tavelbrook-bridge-bench EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/bridge.d/bridge_bench.cpp)
target_link_libraries(tavelbrook-bridge-bench PRIVATE tavelbrook_core)
