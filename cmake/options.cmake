# Compile and link options, each set once, as interface targets that a
# target links to take them.

# All our code: warnings on, UTF-8 sources whose texts compile to CP932.
add_library(source_options INTERFACE)
target_compile_options(source_options INTERFACE
  -Wall -Wextra -finput-charset=UTF-8 -fexec-charset=CP932)

# A plug-in's code: small and plain, with no exceptions or RTTI.
add_library(plugin_compile_options INTERFACE)
target_compile_options(plugin_compile_options INTERFACE
  -O2 -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
  -ffunction-sections -fdata-sections
  -Wno-missing-field-initializers)   # a record names only the fields it fills
target_link_libraries(plugin_compile_options INTERFACE source_options)

# A plug-in DLL: its runtime linked in, stripped, exporting GetFilterTable only.
add_library(plugin_link_options INTERFACE)
target_link_options(plugin_link_options INTERFACE
  -static-libgcc -static-libstdc++ -s -Wl,--gc-sections
  ${PROJECT_SOURCE_DIR}/host/plugin.def)
