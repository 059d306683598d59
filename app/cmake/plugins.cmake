# The desktop layer's plug-ins: a static library the desktop program links,
# and their tests — one binary that needs no display and one that opens
# windows (run under Xvfb by scripts/with-test-services.sh; it skips itself
# when no display is there).
pkg_check_modules(TB_PLUGIN_DEPS REQUIRED IMPORTED_TARGET
                  gtk+-3.0 webkit2gtk-4.1 gio-2.0 gio-unix-2.0 x11 libcurl libsodium)

file(GLOB TB_PLUGIN_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/desktop/plugins/*.cpp)
add_library(tavelbrook_desktop_plugins STATIC ${TB_PLUGIN_SOURCES})
target_include_directories(tavelbrook_desktop_plugins PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(tavelbrook_desktop_plugins PUBLIC tavelbrook_core PkgConfig::TB_PLUGIN_DEPS)
target_compile_options(tavelbrook_desktop_plugins PRIVATE -Wall -Wextra)

file(GLOB TB_PLUGIN_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/plugins/*.cpp)
add_executable(tavelbrook-plugins-tests ${TB_PLUGIN_TESTS})
target_link_libraries(tavelbrook-plugins-tests PRIVATE tavelbrook_desktop_plugins GTest::gtest_main)
set_target_properties(tavelbrook-plugins-tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
gtest_discover_tests(tavelbrook-plugins-tests PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60
                     ENVIRONMENT TAVELBROOK_SKIP_SCHEME_REGISTRATION=1)

file(GLOB TB_PLUGIN_GTK_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/plugins_gtk/*.cpp)
add_executable(tavelbrook-plugins-gtk-tests ${TB_PLUGIN_GTK_TESTS})
target_link_libraries(tavelbrook-plugins-gtk-tests PRIVATE tavelbrook_desktop_plugins GTest::gtest)
set_target_properties(tavelbrook-plugins-gtk-tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
gtest_discover_tests(tavelbrook-plugins-gtk-tests PROPERTIES LABELS unit RESOURCE_LOCK x_display DISCOVERY_TIMEOUT 60
                     ENVIRONMENT TAVELBROOK_SKIP_SCHEME_REGISTRATION=1)
