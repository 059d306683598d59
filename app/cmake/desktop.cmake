# The desktop program `tavelbrook`: the desktop layer over GTK 3 and
# WebKitGTK 4.1, its plug-ins, and the interface compiled in as an asset
# table. Also the end-to-end tests that drive it under Xvfb.

pkg_check_modules(TB_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0)
pkg_check_modules(TB_BROTLI_DEC REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(TB_BROTLI_ENC REQUIRED IMPORTED_TARGET libbrotlienc)
pkg_check_modules(TB_GLIB REQUIRED IMPORTED_TARGET glib-2.0)

include(${CMAKE_CURRENT_LIST_DIR}/desktop/icons.cmake)

# The build-time generator of the asset table.
add_executable(tavelbrook-asset-gen ${CMAKE_CURRENT_SOURCE_DIR}/src/desktop/asset_gen/generate_assets.cpp)
target_link_libraries(tavelbrook-asset-gen PRIVATE PkgConfig::TB_BROTLI_ENC PkgConfig::TB_GLIB)
set_target_properties(tavelbrook-asset-gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# The interface is built by the `interface` target into build/ui-dist.
set(TB_ASSET_DIST ${CMAKE_BINARY_DIR}/ui-dist)
set(TB_ASSET_TABLE ${CMAKE_BINARY_DIR}/generated/asset_table.cpp)
add_custom_command(
  OUTPUT ${TB_ASSET_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  # Vite empties its folder on each build, so the favicons are put in again.
  COMMAND ${CMAKE_COMMAND} -E copy ${TB_WEB_ICONS} ${TB_ASSET_DIST}
  COMMAND tavelbrook-asset-gen ${TB_ASSET_DIST} ${TB_ASSET_TABLE}
  DEPENDS tavelbrook-asset-gen interface ${TB_ASSET_DIST}/index.html ${TB_WEB_ICONS}
  COMMENT "Embedding the built interface"
  VERBATIM)

file(GLOB_RECURSE TB_DESKTOP_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/desktop/*.cpp)
list(FILTER TB_DESKTOP_SOURCES EXCLUDE REGEX "/src/desktop/(asset_gen|plugins)/|/src/desktop/main.cpp$")
# Everything of the program but its entry, compiled once: the program and the
# update journey's test build of it link the same objects.
add_library(tavelbrook_desktop OBJECT ${TB_DESKTOP_SOURCES} ${TB_ASSET_TABLE} ${TB_WINDOW_ICON_SOURCE})
# The plug-ins are their own library (app/cmake/plugins.cmake).
target_link_libraries(tavelbrook_desktop PUBLIC tavelbrook_desktop_plugins tavelbrook_core PkgConfig::TB_WEBKIT
                                                PkgConfig::TB_BROTLI_DEC)
target_compile_options(tavelbrook_desktop PRIVATE -Wall -Wextra)
add_executable(tavelbrook ${CMAKE_CURRENT_SOURCE_DIR}/src/desktop/main.cpp)
target_link_libraries(tavelbrook PRIVATE tavelbrook_desktop)
target_compile_options(tavelbrook PRIVATE -Wall -Wextra)

# End-to-end tests: the real program under the test run's Xvfb display,
# driven through WebKitWebDriver.
find_program(TB_PYTHON3 python3)
if(TB_PYTHON3)
  foreach(suite load bridge menu responsive security malformed persistence evaluate)
    add_test(NAME e2e_${suite}
             COMMAND ${TB_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/run_e2e.py
                     --binary $<TARGET_FILE:tavelbrook> --suite ${suite})
    # One window at a time on the shared display: a window covered by
    # another one is throttled and stops painting.
    set_tests_properties(e2e_${suite} PROPERTIES LABELS e2e TIMEOUT 240 SKIP_RETURN_CODE 77
                                                 RESOURCE_LOCK x_display)
  endforeach()
  # What the Test panel highlights on non-ASCII text is what the engine matched.
  add_test(NAME e2e_positions
           COMMAND ${TB_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/positions_e2e.py --binary $<TARGET_FILE:tavelbrook>)
  set_tests_properties(e2e_positions PROPERTIES LABELS e2e TIMEOUT 240 SKIP_RETURN_CODE 77 RESOURCE_LOCK x_display)
endif()

# Journeys with real X input: each on an Xvfb display of its own (and, where
# the system allows, in network namespaces of its own), so they run side by
# side with each other and with the tests above.
if(TB_PYTHON3)
  foreach(journey keys shortcut links ai flavours bridge)
    add_test(NAME e2e_journey_${journey}
             COMMAND ${TB_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/journeys_native.py
                     --binary $<TARGET_FILE:tavelbrook> --journey ${journey})
    set_tests_properties(e2e_journey_${journey} PROPERTIES LABELS e2e TIMEOUT 600 SKIP_RETURN_CODE 77)
  endforeach()
  # The update journey runs a test build of the program that trusts a key the
  # build makes for it (never the release key's place: the shipped program is
  # untouched); the journey signs its stand-in update with that key.
  set(TB_JOURNEY_KEY_DIR ${CMAKE_BINARY_DIR}/tests/update-journey)
  add_custom_command(
    OUTPUT ${TB_JOURNEY_KEY_DIR}/signing-key.pem ${TB_JOURNEY_KEY_DIR}/update_journey_key.h
    COMMAND ${TB_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/update_signing.py make-key
            ${TB_JOURNEY_KEY_DIR}/signing-key.pem ${TB_JOURNEY_KEY_DIR}/update_journey_key.h
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/update_signing.py
    COMMENT "Making the update journey's signing key"
    VERBATIM)
  add_executable(tavelbrook-update-journey ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/update_journey_program.cpp
                                           ${TB_JOURNEY_KEY_DIR}/update_journey_key.h)
  target_include_directories(tavelbrook-update-journey PRIVATE ${TB_JOURNEY_KEY_DIR})
  target_link_libraries(tavelbrook-update-journey PRIVATE tavelbrook_desktop)
  set_target_properties(tavelbrook-update-journey PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME e2e_journey_update
           COMMAND ${TB_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/journeys_native.py
                   --binary $<TARGET_FILE:tavelbrook-update-journey> --journey update
                   --signing-key ${TB_JOURNEY_KEY_DIR}/signing-key.pem --shipped-binary $<TARGET_FILE:tavelbrook>)
  set_tests_properties(e2e_journey_update PROPERTIES LABELS e2e TIMEOUT 600 SKIP_RETURN_CODE 77)
  # The interface's own journeys (drag and drop, canvas, export, languages,
  # the settings.json mirror).
  foreach(journey replace canvas settings inspect library imports code grep matches bigtext bigfield mirror)
    add_test(NAME e2e_journey_${journey}
             COMMAND ${TB_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/journeys_ui.py
                     --binary $<TARGET_FILE:tavelbrook> --journey ${journey})
    set_tests_properties(e2e_journey_${journey} PROPERTIES LABELS e2e TIMEOUT 600 SKIP_RETURN_CODE 77)
  endforeach()
endif()

if(TB_PYTHON3)
  add_test(NAME asset_generator COMMAND ${TB_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/asset_gen_test.py
                                        $<TARGET_FILE:tavelbrook-asset-gen>)
  set_tests_properties(asset_generator PROPERTIES LABELS unit)
endif()

# The installed program: a prefix install with its desktop entry and the
# tavelbrook: scheme, the Debian package, and the icon and face in the
# running window. Each runs on its own display and D-Bus session; the two
# that install share one lock so a package and a prefix never answer for
# the scheme at once.
if(TB_PYTHON3)
  foreach(suite prefix deb look)
    add_test(NAME e2e_install_${suite}
             COMMAND ${TB_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/install_journey.py
                     --build ${CMAKE_BINARY_DIR} --suite ${suite})
    set_tests_properties(e2e_install_${suite} PROPERTIES LABELS e2e TIMEOUT 600 SKIP_RETURN_CODE 77)
  endforeach()
  set_tests_properties(e2e_install_prefix e2e_install_deb PROPERTIES RESOURCE_LOCK installed_program)
endif()
