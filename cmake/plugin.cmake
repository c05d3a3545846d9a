# Compile and link options of the plug-in DLLs.
set(PLUGIN_COMPILE_OPTIONS
  -O2 -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
  -ffunction-sections -fdata-sections
  -Wall -Wextra
  -Wno-missing-field-initializers   # a record names only the fields it fills
  -finput-charset=UTF-8 -fexec-charset=CP932)
set(PLUGIN_LINK_OPTIONS
  -static-libgcc -static-libstdc++ -s -Wl,--gc-sections
  ${PROJECT_SOURCE_DIR}/host/plugin.def)

# add_plugin(name sources...): one DLL into dist/, exporting GetFilterTable only.
function(add_plugin name)
  add_library(${name} SHARED ${ARGN})
  target_compile_options(${name} PRIVATE ${PLUGIN_COMPILE_OPTIONS})
  target_link_options(${name} PRIVATE ${PLUGIN_LINK_OPTIONS})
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
  target_compile_options(${name} PRIVATE ${PLUGIN_COMPILE_OPTIONS})
  set_target_properties(${name} PROPERTIES CXX_STANDARD 20)
endfunction()
