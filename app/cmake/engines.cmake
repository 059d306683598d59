# The in-process engines: PCRE2, JavaScriptCore, and Rust's regex and
# fancy-regex crates built by cargo, offline, from Debian's crate sources into
# one static library with a C interface.

pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(JSC REQUIRED IMPORTED_TARGET javascriptcoregtk-4.1)
find_program(TB_CARGO cargo REQUIRED)

set(TB_RUST_ENGINES_DIR ${CMAKE_CURRENT_SOURCE_DIR}/src/engines/in_process/rust)
set(TB_CARGO_TARGET_DIR ${CMAKE_BINARY_DIR}/cargo)
set(TB_RUST_ENGINES_LIB ${TB_CARGO_TARGET_DIR}/release/libtavelbrook_rust_engines.a)

# cargo reads .cargo/config.toml (the source replacement) from its working
# directory, hence the crate folder as working directory.
add_custom_command(
  OUTPUT ${TB_RUST_ENGINES_LIB}
  COMMAND ${CMAKE_COMMAND} -E env CARGO_TARGET_DIR=${TB_CARGO_TARGET_DIR}
          ${TB_CARGO} build --release --offline --quiet
          --manifest-path ${TB_RUST_ENGINES_DIR}/Cargo.toml
  WORKING_DIRECTORY ${TB_RUST_ENGINES_DIR}
  DEPENDS ${TB_RUST_ENGINES_DIR}/Cargo.toml ${TB_RUST_ENGINES_DIR}/src/lib.rs
          ${TB_RUST_ENGINES_DIR}/.cargo/config.toml
  COMMENT "Building the Rust regex engines with cargo (offline)"
  VERBATIM)
add_custom_target(tavelbrook_rust_engines_build DEPENDS ${TB_RUST_ENGINES_LIB})

add_library(tavelbrook_rust_engines STATIC IMPORTED GLOBAL)
set_target_properties(tavelbrook_rust_engines PROPERTIES IMPORTED_LOCATION ${TB_RUST_ENGINES_LIB})
add_dependencies(tavelbrook_rust_engines tavelbrook_rust_engines_build)
add_dependencies(tavelbrook_core tavelbrook_rust_engines_build)

target_link_libraries(tavelbrook_core PUBLIC tavelbrook_rust_engines PkgConfig::PCRE2
                                             PkgConfig::JSC Threads::Threads ${CMAKE_DL_LIBS} m gcc_s util rt)

# The comparison tests: the in-process engines against a program built on the
# same regex crate and against Node's RegExp.
set(TB_RUST_REFERENCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests/reference/rust_regex)
set(TB_RUST_REFERENCE_BIN ${TB_CARGO_TARGET_DIR}/release/tavelbrook-rust-regex-reference)
add_custom_command(
  OUTPUT ${TB_RUST_REFERENCE_BIN}
  COMMAND ${CMAKE_COMMAND} -E env CARGO_TARGET_DIR=${TB_CARGO_TARGET_DIR}
          ${TB_CARGO} build --release --offline --quiet
          --manifest-path ${TB_RUST_REFERENCE_DIR}/Cargo.toml
  WORKING_DIRECTORY ${TB_RUST_REFERENCE_DIR}
  DEPENDS ${TB_RUST_REFERENCE_DIR}/Cargo.toml ${TB_RUST_REFERENCE_DIR}/src/main.rs
          ${TB_RUST_ENGINES_LIB}
  COMMENT "Building the Rust regex reference program with cargo (offline)"
  VERBATIM)
add_custom_target(tavelbrook_rust_regex_reference DEPENDS ${TB_RUST_REFERENCE_BIN})

find_program(TB_NODE node)
if(NOT TB_NODE)
  set(TB_NODE "")
endif()

add_executable(tavelbrook-engine-diff-tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/differential/differential_test.cpp)
target_link_libraries(tavelbrook-engine-diff-tests PRIVATE tavelbrook_core GTest::gtest_main)
target_compile_definitions(tavelbrook-engine-diff-tests PRIVATE
  TB_RUST_REFERENCE="${TB_RUST_REFERENCE_BIN}"
  TB_NODE="${TB_NODE}"
  TB_NODE_REFERENCE="${CMAKE_CURRENT_SOURCE_DIR}/tests/reference/node_regexp_reference.cjs")
add_dependencies(tavelbrook-engine-diff-tests tavelbrook_rust_regex_reference)
set_target_properties(tavelbrook-engine-diff-tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                             ${CMAKE_BINARY_DIR}/tests)
gtest_discover_tests(tavelbrook-engine-diff-tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)

# The evaluation benchmark (bench/eval, run by hand): built only on request.
set(TB_EVAL_BENCH_DIR ${CMAKE_SOURCE_DIR}/bench/eval_bench)
set(TB_EVAL_BENCH_RUST_LIB ${TB_CARGO_TARGET_DIR}/release/libtavelbrook_eval_bench_rust.so)
add_custom_command(
  OUTPUT ${TB_EVAL_BENCH_RUST_LIB}
  COMMAND ${CMAKE_COMMAND} -E env CARGO_TARGET_DIR=${TB_CARGO_TARGET_DIR}
          ${TB_CARGO} build --release --offline --quiet
          --manifest-path ${TB_EVAL_BENCH_DIR}/rust/Cargo.toml
  WORKING_DIRECTORY ${TB_EVAL_BENCH_DIR}/rust
  DEPENDS ${TB_EVAL_BENCH_DIR}/rust/Cargo.toml ${TB_EVAL_BENCH_DIR}/rust/src/lib.rs
          ${TB_RUST_ENGINES_LIB}
  COMMENT "Building the benchmark's Rust reference loops (offline)"
  VERBATIM)
add_custom_target(tavelbrook_eval_bench_rust DEPENDS ${TB_EVAL_BENCH_RUST_LIB})
add_executable(tavelbrook-eval-bench EXCLUDE_FROM_ALL ${TB_EVAL_BENCH_DIR}/eval_bench.cpp)
add_dependencies(tavelbrook-eval-bench tavelbrook_eval_bench_rust)
target_link_libraries(tavelbrook-eval-bench PRIVATE tavelbrook_core ${TB_EVAL_BENCH_RUST_LIB})
set_target_properties(tavelbrook-eval-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                                                      ${CMAKE_BINARY_DIR}/bench
                                                      BUILD_RPATH ${TB_CARGO_TARGET_DIR}/release)
