# include(unpack_archive.cmake) in a check script: ARCHIVE unpacked into a
# fresh WORK folder, and FOUND the sorted list of what it holds.
if(NOT EXISTS ${ARCHIVE})
  message(FATAL_ERROR "no archive ${ARCHIVE}")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(ARCHIVE_EXTRACT INPUT ${ARCHIVE} DESTINATION ${WORK})
file(GLOB_RECURSE FOUND RELATIVE ${WORK} LIST_DIRECTORIES true ${WORK}/*)
list(SORT FOUND)
