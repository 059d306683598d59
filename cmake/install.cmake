# `cmake --install build --prefix PREFIX` lays the program out as it runs
# from the build tree, under PREFIX/lib/tavelbrook, so that every search that
# starts beside the executable (engine programs, interpreters, engine
# scripts, Resources/) finds the installed files:
#
#   PREFIX/bin/tavelbrook                 link to the program
#   PREFIX/lib/tavelbrook/bin/            the program, engine programs, launchers
#   PREFIX/lib/tavelbrook/Resources/      engine scripts and the speech-model folder
#   PREFIX/share/applications/            desktop entry (the tavelbrook: scheme)
#   PREFIX/share/icons/hicolor/           application icon
#   PREFIX/share/metainfo/                AppStream data
#
# `cmake --build build --target uninstall` removes what the last install wrote.
set(TB_INSTALL_APP_DIR lib/tavelbrook)
set(TB_INSTALL_BIN ${TB_INSTALL_APP_DIR}/bin)
set(TB_INSTALL_RESOURCES ${TB_INSTALL_APP_DIR}/Resources)

install(TARGETS tavelbrook RUNTIME DESTINATION ${TB_INSTALL_BIN})

# Engine programs and launchers, built into build/bin beside the program.
foreach(engine csharp dart elixir go java mysql perl php postgres python r ruby swift)
  install(PROGRAMS ${TB_BIN_DIR}/tavelbrook-${engine}-engine DESTINATION ${TB_INSTALL_BIN})
endforeach()
install(FILES ${TB_BIN_DIR}/tavelbrook-java-engine.jar ${TB_BIN_DIR}/TavelBrook.CSharpEngine.exe
        DESTINATION ${TB_INSTALL_BIN})

# The interpreters the launchers start are links to Debian's own; the build
# tree already holds them as links, and installing keeps them links.
install(PROGRAMS ${TB_BIN_DIR}/tavelbrook-perl-interpreter ${TB_BIN_DIR}/tavelbrook-php-interpreter
        DESTINATION ${TB_INSTALL_BIN})
install(PROGRAMS ${TB_BIN_DIR}/vendor/${TB_PLATFORM_TRIPLE}/bin/python3
        DESTINATION ${TB_INSTALL_BIN}/vendor/${TB_PLATFORM_TRIPLE}/bin)
install(FILES ${CMAKE_SOURCE_DIR}/sidecars/perl/tavelbrook_perl_engine.pl DESTINATION ${TB_INSTALL_BIN})
install(FILES ${CMAKE_SOURCE_DIR}/sidecars/python/tavelbrook_python_engine.py
        DESTINATION ${TB_INSTALL_BIN}/vendor/${TB_PLATFORM_TRIPLE})
install(FILES ${CMAKE_SOURCE_DIR}/sidecars/php/tavelbrook_php_engine.php
        DESTINATION ${TB_INSTALL_RESOURCES}/_up_/sidecars/php)
install(FILES ${CMAKE_BINARY_DIR}/Resources/sidecars/perl/lib DESTINATION ${TB_INSTALL_RESOURCES}/sidecars/perl)

# The speech-model folder, empty: a user or a package puts the model there.
install(DIRECTORY DESTINATION ${TB_INSTALL_RESOURCES}/resources/whisper)

# Desktop integration. The entry names the installed program by its full
# path, known only at install time (--prefix may differ from the configured
# prefix).
install(FILES ${TB_ICON_SOURCE} DESTINATION share/icons/hicolor/scalable/apps RENAME ${TB_APP_ID}.svg)
foreach(size IN LISTS TB_THEME_ICON_SIZES)
  install(FILES ${TB_ICON_DIR}/hicolor/${size}x${size}/apps/${TB_APP_ID}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/resources/desktop/${TB_APP_ID}.metainfo.xml
               ${CMAKE_BINARY_DIR}/desktop/${TB_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/desktop/${TB_APP_ID}.metainfo.xml DESTINATION share/metainfo)

set(TB_DESKTOP_ENTRY_TEMPLATE ${CMAKE_SOURCE_DIR}/resources/desktop/${TB_APP_ID}.desktop.in)
set(TB_DESKTOP_ENTRY_STAGE ${CMAKE_BINARY_DIR}/desktop/${TB_APP_ID}.desktop)
install(CODE "
  set(exe \"\${CMAKE_INSTALL_PREFIX}/bin/tavelbrook\")
  if(exe MATCHES \"[\\\"`$\\\\\\\\%\\n]\")
    message(FATAL_ERROR \"the install prefix cannot stand in a desktop entry: \${CMAKE_INSTALL_PREFIX}\")
  endif()
  if(exe MATCHES \" \")
    set(exe \"\\\"\${exe}\\\"\")
  endif()
  file(READ \"${TB_DESKTOP_ENTRY_TEMPLATE}\" entry)
  string(REPLACE \"@TB_EXEC@\" \"\${exe}\" entry \"\${entry}\")
  file(WRITE \"${TB_DESKTOP_ENTRY_STAGE}\" \"\${entry}\")
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\" TYPE FILE
       FILES \"${TB_DESKTOP_ENTRY_STAGE}\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK ../${TB_INSTALL_BIN}/tavelbrook \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/tavelbrook\"
       SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/bin/tavelbrook\")
")

# Straight into a live prefix (not a package's staging folder), the
# desktop's caches learn of the entry and icons at once; a package leaves
# that to the system's own triggers.
install(CODE "
  if(NOT \"\$ENV{DESTDIR}\")
    include(\"${CMAKE_SOURCE_DIR}/cmake/refresh_desktop_caches.cmake\")
    tb_refresh_desktop_caches(\"\${CMAKE_INSTALL_PREFIX}\")
  endif()
")

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DTB_MANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  COMMENT "Removing the installed program"
  VERBATIM)
