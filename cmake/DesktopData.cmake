# What makes the desktop program a citizen of the desktop once installed: its
# menu entry (which offers it for HLS playlists), its icons at the icon theme's
# sizes, its AppStream description and its manual page.
set(TESSALY_APP_ID com.brindlow.Tessaly)
set(resources ${PROJECT_SOURCE_DIR}/src/resources)

install(FILES ${resources}/${TESSALY_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${resources}/${TESSALY_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/metainfo/${TESSALY_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/metainfo/${TESSALY_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# PNG icons painted at build time by the code that paints the windows' icon,
# so they never drift from the SVG's picture.
add_executable(tessaly_icons ${PROJECT_SOURCE_DIR}/src/app/main/IconPngMain.cpp)
target_link_libraries(tessaly_icons PRIVATE tessaly_common tessaly_ui)
set(icon_root ${PROJECT_BINARY_DIR}/icons)
set(icon_sizes 16 22 24 32 48 64 128 256)
set(icon_files)
foreach(size IN LISTS icon_sizes)
  list(APPEND icon_files ${icon_root}/hicolor/${size}x${size}/apps/${TESSALY_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND tessaly_icons ${icon_root} ${icon_sizes}
  DEPENDS tessaly_icons
  COMMENT "Painting the program icon as PNG files")
add_custom_target(tessaly_icon_files ALL DEPENDS ${icon_files})
install(DIRECTORY ${icon_root}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${resources}/${TESSALY_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

include(${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake)
tessaly_man_page(tessaly)
