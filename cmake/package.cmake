# The installed program and its Debian package (scripts/package, CPack's DEB generator). host/
# installs the launcher and the built data files; here are the rest: the page when VELDRIN_PAGE
# names it, the menu entry, the icons, the AppStream metainfo, the man page and the bash
# completion, the copyright and changelog. The files made at build time are laid out under
# ${VELDRIN_SHARE_DIR} as they are installed under /usr/share.
include(GNUInstallDirs)
set(VELDRIN_PAGE "" CACHE FILEPATH "The page (scripts/web's veldrin.html) to install; empty: none")
set(VELDRIN_SCREENSHOTS_URL "https://example.org/veldrin/screenshots" CACHE STRING
    "Where docs/screenshots/*.png are published, for the metainfo's screenshots")
set(app_id org.veldrin.veldrin)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(share ${CMAKE_INSTALL_DATADIR})

# The man page and the completion.
add_subdirectory(tools/manual)

# The 256x256 icon, rendered from the scalable one.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(icon_png ${VELDRIN_SHARE_DIR}/icons/hicolor/256x256/apps/${app_id}.png)
file(MAKE_DIRECTORY ${VELDRIN_SHARE_DIR}/icons/hicolor/256x256/apps)
add_custom_command(OUTPUT ${icon_png}
  COMMAND ${RSVG_CONVERT} --width 256 --height 256 --output ${icon_png} ${packaging}/veldrin.svg
  DEPENDS ${packaging}/veldrin.svg VERBATIM)

set(metainfo ${VELDRIN_SHARE_DIR}/metainfo/${app_id}.metainfo.xml)
configure_file(${packaging}/${app_id}.metainfo.xml.in ${metainfo} @ONLY)
configure_file(${packaging}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND sh -c "gzip -9n < changelog > changelog.gz"
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/packaging
  DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
add_custom_target(package_files ALL DEPENDS ${icon_png} ${changelog_gz})

install(FILES ${packaging}/${app_id}.desktop DESTINATION ${share}/applications)
install(FILES ${packaging}/veldrin.svg DESTINATION ${share}/icons/hicolor/scalable/apps
        RENAME ${app_id}.svg)
install(FILES ${icon_png} DESTINATION ${share}/icons/hicolor/256x256/apps)
install(FILES ${metainfo} DESTINATION ${share}/metainfo)
install(FILES ${VELDRIN_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${VELDRIN_COMPLETION} DESTINATION ${share}/bash-completion/completions)
install(FILES ${packaging}/copyright ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(VELDRIN_PAGE)
  install(FILES ${VELDRIN_PAGE} DESTINATION ${share}/veldrin)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME veldrin)
set(CPACK_PACKAGE_VENDOR "The VeldriN developers")
set(CPACK_PACKAGE_CONTACT "The VeldriN developers <maintainers@users.noreply.c-seed-1d932cd7.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "DOS intro of the 1990s on a virtual PC of its own")
# CPack puts the summary above it as the Description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "VeldriN shows a chrome title over a starry floor of lines, a menu, a
set-up screen for the sound card, the credits, and a show of typed text over
a colour rain to its own tracker music. It runs exactly as on the real
machine, on a small virtual PC with a VGA card and a Sound Blaster, in a
window or headless, where the same options give the same frames, sound and
console output byte for byte. The package holds the launcher, the intro's
data files and its web page.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Not "games": Debian keeps that section's programs in /usr/games; veldrin is on the PATH in
# /usr/bin.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS ffmpeg)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
