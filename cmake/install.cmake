# Installation: the three libraries with their version and SONAME, the public headers, pxtif and
# its manual page, a pkg-config file per library, and the CMake package pxtif (find_package(pxtif)
# gives the imported targets pxtif::pxtif60n, pxtif::pxkrn60n and pxtif::pxfax60n). No installed
# file names a folder of the build: the libraries find one another, and pxtif finds them, relative
# to their own place ($ORIGIN), and the package files locate the tree relative to theirs.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(pxtif_installed_libraries pxtif60n pxkrn60n)
if(TARGET pxfax60n)
  list(APPEND pxtif_installed_libraries pxfax60n)
endif()

foreach(library ${pxtif_installed_libraries})
  # Headers come from the source tree while building and from the installed tree afterwards.
  set_property(TARGET ${library} PROPERTY INTERFACE_INCLUDE_DIRECTORIES
               "$<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>" "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
  if(NOT WIN32)
    set_target_properties(${library} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                                INSTALL_RPATH "$ORIGIN")
  endif()
endforeach()

install(TARGETS ${pxtif_installed_libraries} EXPORT pxtifTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/pxtif DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        PATTERN testing EXCLUDE)

if(TARGET pxtif)
  if(NOT WIN32)
    file(RELATIVE_PATH libraries_from_programs "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
    set_target_properties(pxtif PROPERTIES INSTALL_RPATH "$ORIGIN/${libraries_from_programs}")
  endif()
  install(TARGETS pxtif RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_SOURCE_DIR}/docs/pxtif.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# pkg-config: the prefix is found from the .pc file's own folder, so the tree can be installed
# with --prefix anywhere.
file(RELATIVE_PATH pc_prefix_from_pcfiledir "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
string(REGEX REPLACE "/$" "" pc_prefix_from_pcfiledir "${pc_prefix_from_pcfiledir}")
foreach(library ${pxtif_installed_libraries})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/package/${library}.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

set(pxtif_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/pxtif)
install(EXPORT pxtifTargets NAMESPACE pxtif:: DESTINATION ${pxtif_package_dir})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/package/pxtifConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/package/pxtifConfig.cmake INSTALL_DESTINATION ${pxtif_package_dir})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/pxtifConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/pxtifConfig.cmake ${CMAKE_BINARY_DIR}/package/pxtifConfigVersion.cmake
        DESTINATION ${pxtif_package_dir})
