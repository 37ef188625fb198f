# Install layout: the program and its companion files in lib/brimwell, a
# link in bin, the desktop entry, metainfo and icons under share.
include(GNUInstallDirs)
set(brimwell_libdir lib/brimwell)

install(TARGETS brimwell RUNTIME DESTINATION ${brimwell_libdir})
install(FILES resources/HAND-M.CUR resources/drag.ico DESTINATION ${brimwell_libdir})
install(DIRECTORY resources/Samples DESTINATION ${brimwell_libdir})
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  execute_process(COMMAND ${CMAKE_COMMAND} -E create_symlink
    ../${brimwell_libdir}/brimwell
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/brimwell\")
")
install(FILES resources/${BRIMWELL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/${BRIMWELL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 32 48 128 256)
  install(FILES resources/icons/brimwell-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME brimwell.png)
endforeach()
install(FILES resources/icons/brimwell.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# What a Debian package carries besides the program: the manual page and the
# changelog compressed as Debian wants them (gzip -9n: no name, no time, so
# the package is the same on every build), and the copyright file.
set(brimwell_pkgdir ${CMAKE_BINARY_DIR}/packaging)
foreach(f brimwell.1 changelog)
  add_custom_command(OUTPUT ${brimwell_pkgdir}/${f}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${brimwell_pkgdir}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" gzip ${CMAKE_SOURCE_DIR}/packaging/${f}
      ${brimwell_pkgdir}/${f}.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${f} VERBATIM)
endforeach()
add_custom_target(brimwell_packaging ALL
  DEPENDS ${brimwell_pkgdir}/brimwell.1.gz ${brimwell_pkgdir}/changelog.gz)
install(FILES ${brimwell_pkgdir}/brimwell.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${brimwell_pkgdir}/changelog.gz packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brimwell)

# A .deb for Debian 12: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME brimwell)
set(CPACK_PACKAGE_VENDOR "The Brimwell developers")
set(CPACK_PACKAGE_CONTACT "The Brimwell developers <support@brimwell.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Create many folders at once from text list files")
# The summary above is the first line; this is the long description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Brimwell reads plain text list files, one folder path per line, and creates
every folder they name together with all its missing parents. List files
are gathered with a file dialog, from a whole folder tree by extension or by
drag and drop; a preview shows how a file is read.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://brimwell.example/")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Library dependencies come from dpkg-shlibdeps (dpkg-dev). The window asks
# for Arial; Liberation Sans has the same metrics, so the layout holds.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Folders the package makes are 0755 whatever the umask of whoever packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# A release package carries no debug information; a sanitizer build keeps
# its symbols for readable reports.
if(NOT BRIMWELL_SANITIZE)
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_GENERATOR DEB)
include(CPack)
