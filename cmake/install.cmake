# Install layout: the program and its companion files in lib/brimwell, a
# link in bin, the desktop entry, metainfo and icons under share.
include(GNUInstallDirs)
set(BRIMWELL_APP_ID example.brimwell.Brimwell)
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

# A .deb for Debian 12: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME brimwell)
set(CPACK_PACKAGE_VENDOR "The Brimwell developers")
set(CPACK_PACKAGE_CONTACT "support@brimwell.example")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Create many folders at once from text list files")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_GENERATOR DEB)
include(CPack)
