# cmake -P make_filter_check_package.cmake: packs the archive for plug-in
# authors (see filter_check_package.cmake).
file(REMOVE_RECURSE ${STAGING})
file(MAKE_DIRECTORY ${STAGING})
file(GLOB stale ${DIST_DIR}/filter-check-*.zip)
if(stale)
  file(REMOVE ${stale})
endif()
file(COPY ${EXE} DESTINATION ${STAGING})
foreach(pair "filter-check.md;GUIDE.txt" "filter-check-ja.md;GUIDE-ja.txt")
  list(GET pair 0 source)
  list(GET pair 1 target)
  execute_process(COMMAND ${CMAKE_COMMAND} -DINPUT=${DOCS}/${source} -DOUTPUT=${STAGING}/${target}
                          -P ${CMAKE_CURRENT_LIST_DIR}/windows_text.cmake
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${target} could not be written")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ARCHIVE} --format=zip
                        filter-check.exe GUIDE.txt GUIDE-ja.txt
                WORKING_DIRECTORY ${STAGING} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${ARCHIVE})
  message(FATAL_ERROR "the filter-check archive could not be written")
endif()
