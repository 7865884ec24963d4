# "cpack -G DEB" in the build folder (or "scripts/dev package") makes
# tessaly_VERSION_ARCH.deb from the install rules: files under /usr, the
# libraries it needs found from the binaries, plus the media tools it runs.
set(CPACK_PACKAGE_NAME tessaly)
set(CPACK_PACKAGE_VENDOR Brindlow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Brindlow <${TESSALY_SUPPORT_MAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert HLS playlists to media files and merge .ts segments")
# Lines of the control file's long description.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Tessaly turns HLS playlists (.m3u8) into single media files of a format\n"
       "chosen from its catalogue of formats and presets, and joins loose .ts\n"
       "segment files into one file. It drives ffmpeg and ffprobe.\n"
       "The package holds the desktop program, tessaly, the command-line\n"
       "program, tessaly-cli, tessaly-remux, the stream copy they run, and\n"
       "the module through which they read web addresses.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brindlow <${TESSALY_SUPPORT_MAIL}>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TESSALY_MAKER_SITE})
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Run as programs, so no library names them.
# libssl3: the engine opens libcrypto itself, so the library scan does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, libssl3")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
