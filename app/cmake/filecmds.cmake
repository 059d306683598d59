# The file commands through the command-line harness, in a throw-away home
# folder: what the interface sends and what it gets back, byte for byte.
add_test(NAME file_commands_invoke
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/file_commands_invoke_test.sh
                 $<TARGET_FILE:tavelbrook-invoke>)
set_tests_properties(file_commands_invoke PROPERTIES LABELS unit TIMEOUT 60)
