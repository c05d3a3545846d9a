# add_plugin(name sources...): one DLL into dist/, exporting GetFilterTable only.
function(add_plugin name)
  add_library(${name} SHARED ${ARGN})
  target_link_libraries(${name} PRIVATE plugin_compile_options plugin_link_options)
  # C++20 for the records by field (designated initialisers).
  set_target_properties(${name} PROPERTIES
    CXX_STANDARD 20
    PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${DIST_DIR}
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/host/plugin.def)
endfunction()

# add_plugin_library(name sources...): code compiled into several plug-ins.
function(add_plugin_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PRIVATE plugin_compile_options)
  set_target_properties(${name} PROPERTIES CXX_STANDARD 20)
endfunction()
