# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh) makes
# vespermallow_<version>_<arch>.deb with the programs in /usr/bin, the menu entry, icons, AppStream
# metadata, the recorder's systemd units, man pages and the Debian documents (copyright,
# changelog); maintainer scripts in dist/debian. Depends come from the programs' shared libraries
# (dpkg-shlibdeps) plus what is loaded at run time without being linked.

install(TARGETS vespermallow RUNTIME DESTINATION bin)
install(TARGETS vespermallow-recorder RUNTIME DESTINATION bin)

set(_dist "${PROJECT_SOURCE_DIR}/dist")
install(FILES "${_dist}/vespermallow.desktop" DESTINATION share/applications)
install(FILES "${_dist}/icons/vespermallow.svg" DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES "${_dist}/icons/vespermallow-${size}.png" DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME vespermallow.png)
endforeach()
configure_file("${_dist}/kr.co.vespermallow.Vespermallow.metainfo.xml"
               "${PROJECT_BINARY_DIR}/dist/kr.co.vespermallow.Vespermallow.metainfo.xml" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/dist/kr.co.vespermallow.Vespermallow.metainfo.xml" DESTINATION share/metainfo)
# Debian 12 keeps a package's units in /lib/systemd/system.
install(FILES "${_dist}/systemd/vespermallow-recorder.service" "${_dist}/systemd/vespermallow-recorder@.service"
        DESTINATION /lib/systemd/system)

# Documents as Debian wants them: compressed with gzip -9n (no name or time inside, so the same
# sources give the same package).
set(_gz "${PROJECT_BINARY_DIR}/dist/gz")
set(_gz_files)
function(vm_gzip_for_package source name)
  add_custom_command(OUTPUT "${_gz}/${name}.gz"
                     COMMAND ${CMAKE_COMMAND} -E make_directory "${_gz}"
                     COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" gzip "${source}" "${_gz}/${name}.gz"
                     DEPENDS "${source}" VERBATIM)
  set(_gz_files ${_gz_files} "${_gz}/${name}.gz" PARENT_SCOPE)
endfunction()
vm_gzip_for_package("${PROJECT_SOURCE_DIR}/README.md" README.md)
vm_gzip_for_package("${PROJECT_SOURCE_DIR}/src/recorder/README.md" recorder.md)
vm_gzip_for_package("${_dist}/debian/changelog" changelog)
foreach(program vespermallow vespermallow-recorder vespermallow-setup)
  vm_gzip_for_package("${_dist}/man/${program}.1" ${program}.1)
  install(FILES "${_gz}/${program}.1.gz" DESTINATION share/man/man1)
endforeach()
add_custom_target(vm_package_documents ALL DEPENDS ${_gz_files})
install(FILES "${_gz}/README.md.gz" "${_gz}/recorder.md.gz" "${_gz}/changelog.gz" "${_dist}/debian/copyright"
        DESTINATION share/doc/vespermallow)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vespermallow)
set(CPACK_PACKAGE_VENDOR "Orvandel")
set(CPACK_PACKAGE_CONTACT "Orvandel <support@vespermallow.co.kr>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "telephone call recorder for small offices (Korean)")
set(CPACK_PACKAGE_DESCRIPTION "Records every telephone call from a line adapter on a sound input into
a WAV file, by itself or by hand, and logs the calls in a Firebird database
beside the office's customer list. Korean user interface;
vespermallow-recorder records without a display (systemd units included).")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.vespermallow.co.kr")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: the database client and embedded engine, libcurl (the update
# check), the sound file, resampling, spectrum and line-signal libraries, Qt's display plugin and Korean texts,
# the Korean font; adduser for the recorder service's account.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libfbclient2, firebird3.0-server-core, libcurl4, libsndfile1, libsamplerate0, libfftw3-double3, libspandsp2, qt6-qpa-plugins, qt6-translations-l10n, fonts-nanum, adduser")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2-plugins, pulseaudio | pipewire-pulse, firebird3.0-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${_dist}/debian/postinst" "${_dist}/debian/prerm" "${_dist}/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
