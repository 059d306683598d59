# The web interface: built by Vite into build/ui-dist, tested by vitest.
find_program(TB_NPM npm REQUIRED)
find_program(TB_NPX npx REQUIRED)

set(TB_UI_DIST ${CMAKE_BINARY_DIR}/ui-dist)
file(GLOB_RECURSE TB_UI_INPUTS CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/src/*.ts ${CMAKE_SOURCE_DIR}/src/*.tsx ${CMAKE_SOURCE_DIR}/src/*.css
     ${CMAKE_SOURCE_DIR}/src/*.json ${CMAKE_SOURCE_DIR}/public/*)
add_custom_command(
  OUTPUT ${TB_UI_DIST}/index.html
  COMMAND ${CMAKE_COMMAND} -E env TB_UI_OUT_DIR=${TB_UI_DIST} ${TB_NPM} run --silent build
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  DEPENDS ${TB_UI_INPUTS} ${CMAKE_SOURCE_DIR}/index.html ${CMAKE_SOURCE_DIR}/vite.config.ts
          ${CMAKE_SOURCE_DIR}/package-lock.json ${CMAKE_SOURCE_DIR}/tsconfig.json
  COMMENT "Building the interface"
  VERBATIM)
add_custom_target(interface ALL DEPENDS ${TB_UI_DIST}/index.html)

add_test(NAME ui-vitest COMMAND ${TB_NPX} vitest run --reporter=dot
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
# vitest runs its files on several workers, and the snippet run starts its
# languages side by side: each is given the processors it takes, so ctest's
# parallel run does not overload the machine under the tests' feet.
set_tests_properties(ui-vitest PROPERTIES LABELS ui TIMEOUT 900 PROCESSORS 4)

# The code snippets run in the real interpreters and compilers of the machine
# (those missing are skipped). The JVM compilers and the regex crate's build
# make it take a few minutes, so it runs apart from the interface's unit tests.
add_test(NAME snippets-interpreters
         COMMAND ${CMAKE_COMMAND} -E env TB_INTERPRETER_TESTS=1
                 ${TB_NPX} vitest run --reporter=verbose src/codegen/snippets.interpreters.test.ts
         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
set_tests_properties(snippets-interpreters PROPERTIES LABELS engines TIMEOUT 1200 PROCESSORS 4)
