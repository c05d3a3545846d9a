# The release archive dist/plugins-<version>.zip: the plug-in DLLs, the
# guide as plain text and SHA256SUMS, nothing else. The version is the
# project's VERSION in the top CMakeLists.txt.
set(RELEASE_ARCHIVE ${DIST_DIR}/plugins-${PROJECT_VERSION}.zip)
set(RELEASE_GUIDE ${PROJECT_SOURCE_DIR}/docs/guide.md)
set(RELEASE_DLLS "")
foreach(p IN LISTS PLUGINS)
  list(APPEND RELEASE_DLLS ${DIST_DIR}/${p}.dll)
endforeach()
string(REPLACE ";" "," release_plugins "${PLUGINS}")

add_custom_command(
  OUTPUT ${RELEASE_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -DDIST_DIR=${DIST_DIR} -DVERSION=${PROJECT_VERSION}
          -DPLUGINS=${release_plugins} -DGUIDE=${RELEASE_GUIDE}
          -DSTAGING=${CMAKE_BINARY_DIR}/release -DARCHIVE=${RELEASE_ARCHIVE}
          -P ${PROJECT_SOURCE_DIR}/cmake/make_release.cmake
  DEPENDS ${PLUGINS} ${RELEASE_GUIDE} ${PROJECT_SOURCE_DIR}/cmake/make_release.cmake
  COMMENT "Packing plugins-${PROJECT_VERSION}.zip"
  VERBATIM)
add_custom_target(release ALL DEPENDS ${RELEASE_ARCHIVE})

if(BUILD_TESTS)
  # The archive unpacks to exactly the DLLs, the guide and checksums that verify.
  add_test(NAME release_archive
    COMMAND ${CMAKE_COMMAND} -DARCHIVE=${RELEASE_ARCHIVE} -DPLUGINS=${release_plugins}
            -DDIST_DIR=${DIST_DIR} -DWORK=${CMAKE_BINARY_DIR}/release-check
            -P ${PROJECT_SOURCE_DIR}/cmake/check_release.cmake)
endif()
