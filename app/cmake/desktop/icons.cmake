# The application icon: one SVG source, rendered at build time into the
# hicolor theme sizes, the page's favicons and the window's compiled-in
# default icon.
find_program(TB_RSVG_CONVERT rsvg-convert REQUIRED)
# The install rules at the top of the build read these too.
set(TB_ICON_SOURCE ${CMAKE_SOURCE_DIR}/resources/icons/tavelbrook.svg CACHE INTERNAL "")
set(TB_ICON_DIR ${CMAKE_BINARY_DIR}/icons CACHE INTERNAL "")
set(TB_APP_ID com.tavelbrook.app CACHE INTERNAL "")

# Renders the source at SIZE x SIZE pixels into OUT and appends OUT to LIST.
function(tb_render_icon size out list)
  get_filename_component(dir ${out} DIRECTORY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${TB_RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio
            --output=${out} ${TB_ICON_SOURCE}
    DEPENDS ${TB_ICON_SOURCE}
    VERBATIM)
  set(${list} ${${list}} ${out} PARENT_SCOPE)
endfunction()

set(TB_THEME_ICON_SIZES 16 24 32 48 64 128 256 512 CACHE INTERNAL "")
set(TB_THEME_ICONS)
foreach(size IN LISTS TB_THEME_ICON_SIZES)
  tb_render_icon(${size} ${TB_ICON_DIR}/hicolor/${size}x${size}/apps/${TB_APP_ID}.png TB_THEME_ICONS)
endforeach()

# The page's icons, served from the asset table beside the built interface.
set(TB_WEB_ICONS)
tb_render_icon(64 ${TB_ICON_DIR}/web/favicon.png TB_WEB_ICONS)
tb_render_icon(32 ${TB_ICON_DIR}/web/favicon-32.png TB_WEB_ICONS)
tb_render_icon(180 ${TB_ICON_DIR}/web/apple-touch-icon.png TB_WEB_ICONS)
add_custom_command(
  OUTPUT ${TB_ICON_DIR}/web/favicon.svg
  COMMAND ${CMAKE_COMMAND} -E copy ${TB_ICON_SOURCE} ${TB_ICON_DIR}/web/favicon.svg
  DEPENDS ${TB_ICON_SOURCE}
  VERBATIM)
list(APPEND TB_WEB_ICONS ${TB_ICON_DIR}/web/favicon.svg)
add_custom_target(app_icons ALL DEPENDS ${TB_THEME_ICONS} ${TB_WEB_ICONS})

# The window's default icon, compiled in.
pkg_check_modules(TB_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
add_executable(tavelbrook-window-icon-gen ${CMAKE_CURRENT_SOURCE_DIR}/src/desktop/asset_gen/generate_window_icon.cpp)
target_link_libraries(tavelbrook-window-icon-gen PRIVATE PkgConfig::TB_PIXBUF)
set_target_properties(tavelbrook-window-icon-gen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(TB_WINDOW_ICON_SOURCE ${CMAKE_BINARY_DIR}/generated/window_icon_pixels.cpp)
add_custom_command(
  OUTPUT ${TB_WINDOW_ICON_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND tavelbrook-window-icon-gen ${TB_ICON_DIR}/hicolor/32x32/apps/${TB_APP_ID}.png ${TB_WINDOW_ICON_SOURCE}
  DEPENDS tavelbrook-window-icon-gen ${TB_ICON_DIR}/hicolor/32x32/apps/${TB_APP_ID}.png
  COMMENT "Compiling in the window icon"
  VERBATIM)
