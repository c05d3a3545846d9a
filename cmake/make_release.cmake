# cmake -P make_release.cmake: packs the release archive (see release.cmake).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/md_to_text.cmake)
string(REPLACE "," ";" PLUGINS "${PLUGINS}")
file(REMOVE_RECURSE ${STAGING})
file(MAKE_DIRECTORY ${STAGING})
file(GLOB stale ${DIST_DIR}/plugins-*.zip)
if(stale)
  file(REMOVE ${stale})
endif()

# The readmes and the history as Notepad opens them; the guides' parts for
# developers stay out, and a link to the other guide names its readme.
set(readme_links LINK guide.md=README-en.txt guide.ja.md=README-ja.txt ../CHANGES.md=CHANGES.txt)
markdown_to_text(INPUT ${GUIDE_JA} OUTPUT ${STAGING}/README-ja.txt JAPANESE
                 STOP_AT "<!-- end of readme -->" VERSION ${VERSION} ${readme_links})
markdown_to_text(INPUT ${GUIDE} OUTPUT ${STAGING}/README-en.txt
                 STOP_AT "<!-- end of readme -->" VERSION ${VERSION} ${readme_links})
markdown_to_text(INPUT ${CHANGES} OUTPUT ${STAGING}/CHANGES.txt JAPANESE)

set(dlls "")
foreach(p IN LISTS PLUGINS)
  file(COPY ${DIST_DIR}/${p}.dll DESTINATION ${STAGING})
  list(APPEND dlls ${p}.dll)
endforeach()
list(SORT dlls)
# The Japanese readme first: the one a user of the host opens.
set(files README-ja.txt README-en.txt CHANGES.txt ${dlls})
set(sums "")
foreach(f IN LISTS files)
  file(SHA256 ${STAGING}/${f} hash)
  string(APPEND sums "${hash}  ${f}\n")
endforeach()
file(WRITE ${STAGING}/SHA256SUMS "${sums}")
list(APPEND files SHA256SUMS)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ARCHIVE} --format=zip ${files}
                WORKING_DIRECTORY ${STAGING} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${ARCHIVE})
  message(FATAL_ERROR "the release archive could not be written")
endif()
