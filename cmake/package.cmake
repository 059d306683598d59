# A Debian package of the installed layout: `cpack -G DEB` in the build
# folder. Shared libraries the programs link are found by dpkg-shlibdeps;
# the interpreters and runtimes the engine programs start are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavel-brook)
set(CPACK_PACKAGE_VENDOR TavelBrook)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Visual regex builder with AI assistance")
set(CPACK_PACKAGE_DESCRIPTION
    "A workbench for building, understanding and testing regular expressions in 21 flavours, each tested by an engine with that flavour's real semantics.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "TavelBrook developers <team@tavelbrook.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tavelbrook.app")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# Engine programs that are launchers start these; without them their
# flavours cannot answer at all. R, Elixir and the keyring are worth having
# but each flavour or feature reports plainly when its piece is missing.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "perl, python3, php-cli, openjdk-17-jre-headless | java17-runtime-headless, mono-runtime, libmono-system4.0-cil, libmono-system-core4.0-cil")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "r-base-core, elixir, gnome-keyring, xdg-utils")
include(CPack)
