# Tells the desktop about installed or removed entries and icons under a
# prefix: the scheme-handler cache of the desktop entries and the icon
# theme's cache. Both tools are optional; without them desktops rescan.
function(tb_refresh_desktop_caches prefix)
  find_program(update_desktop_database update-desktop-database)
  if(update_desktop_database AND IS_DIRECTORY "${prefix}/share/applications")
    execute_process(COMMAND ${update_desktop_database} -q "${prefix}/share/applications")
  endif()
  find_program(gtk_update_icon_cache gtk-update-icon-cache)
  if(gtk_update_icon_cache AND IS_DIRECTORY "${prefix}/share/icons/hicolor")
    execute_process(COMMAND ${gtk_update_icon_cache} -q -t -f "${prefix}/share/icons/hicolor"
                    OUTPUT_QUIET ERROR_QUIET)
  endif()
endfunction()
