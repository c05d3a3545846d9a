# The archive for plug-in authors, dist/filter-check-<version>.zip:
# filter-check.exe and its guide in English and Japanese as Windows texts.
# Apart from the plug-ins' release archive (release.cmake).
set(FILTER_CHECK_ARCHIVE ${DIST_DIR}/filter-check-${PROJECT_VERSION}.zip)
set(FILTER_CHECK_GUIDES ${PROJECT_SOURCE_DIR}/docs/filter-check.md
                        ${PROJECT_SOURCE_DIR}/docs/filter-check-ja.md)
add_custom_command(
  OUTPUT ${FILTER_CHECK_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:filter-check> -DDOCS=${PROJECT_SOURCE_DIR}/docs
          -DDIST_DIR=${DIST_DIR} -DSTAGING=${CMAKE_BINARY_DIR}/filter-check-package
          -DARCHIVE=${FILTER_CHECK_ARCHIVE}
          -P ${PROJECT_SOURCE_DIR}/cmake/make_filter_check_package.cmake
  DEPENDS filter-check ${FILTER_CHECK_GUIDES} ${PROJECT_SOURCE_DIR}/cmake/windows_text.cmake
          ${PROJECT_SOURCE_DIR}/cmake/make_filter_check_package.cmake
  COMMENT "Packing filter-check-${PROJECT_VERSION}.zip"
  VERBATIM)
add_custom_target(filter_check_package ALL DEPENDS ${FILTER_CHECK_ARCHIVE})

if(BUILD_TESTS)
  # The archive holds the built program and both guides, as Windows texts.
  add_test(NAME filter_check_package
    COMMAND ${CMAKE_COMMAND} -DARCHIVE=${FILTER_CHECK_ARCHIVE} -DEXE=$<TARGET_FILE:filter-check>
            -DWORK=${CMAKE_BINARY_DIR}/filter-check-package-check
            -P ${PROJECT_SOURCE_DIR}/cmake/check_filter_check_package.cmake)
endif()
