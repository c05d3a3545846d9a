# The release archive dist/plugins-<version>.zip: the readmes in Japanese
# and English and the history of changes as plain text, the plug-in DLLs and
# SHA256SUMS, nothing else. The version is the project's VERSION in the top
# CMakeLists.txt; the history's newest heading must name it.
set(RELEASE_ARCHIVE ${DIST_DIR}/plugins-${PROJECT_VERSION}.zip)
set(RELEASE_GUIDE ${PROJECT_SOURCE_DIR}/docs/guide.md)
set(RELEASE_GUIDE_JA ${PROJECT_SOURCE_DIR}/docs/guide.ja.md)
set(RELEASE_CHANGES ${PROJECT_SOURCE_DIR}/CHANGES.md)
set(RELEASE_DLLS "")
foreach(p IN LISTS PLUGINS)
  list(APPEND RELEASE_DLLS ${DIST_DIR}/${p}.dll)
endforeach()
string(REPLACE ";" "," release_plugins "${PLUGINS}")

add_custom_command(
  OUTPUT ${RELEASE_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -DDIST_DIR=${DIST_DIR} -DVERSION=${PROJECT_VERSION}
          -DPLUGINS=${release_plugins} -DGUIDE=${RELEASE_GUIDE} -DGUIDE_JA=${RELEASE_GUIDE_JA}
          -DCHANGES=${RELEASE_CHANGES} -DSTAGING=${CMAKE_BINARY_DIR}/release -DARCHIVE=${RELEASE_ARCHIVE}
          -P ${PROJECT_SOURCE_DIR}/cmake/make_release.cmake
  DEPENDS ${PLUGINS} ${RELEASE_GUIDE} ${RELEASE_GUIDE_JA} ${RELEASE_CHANGES}
          ${PROJECT_SOURCE_DIR}/cmake/make_release.cmake ${PROJECT_SOURCE_DIR}/cmake/md_to_text.cmake
  COMMENT "Packing plugins-${PROJECT_VERSION}.zip"
  VERBATIM)
add_custom_target(release ALL DEPENDS ${RELEASE_ARCHIVE})

if(BUILD_TESTS)
  # The archive unpacks to exactly the texts, the DLLs and checksums that
  # verify; release_texts_test then reads the texts it unpacked.
  add_test(NAME release_archive
    COMMAND ${CMAKE_COMMAND} -DARCHIVE=${RELEASE_ARCHIVE} -DPLUGINS=${release_plugins}
            -DDIST_DIR=${DIST_DIR} -DWORK=${CMAKE_BINARY_DIR}/release-check
            -P ${PROJECT_SOURCE_DIR}/cmake/check_release.cmake)
  set_tests_properties(release_archive PROPERTIES FIXTURES_SETUP release_unpacked)
endif()
