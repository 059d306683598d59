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
