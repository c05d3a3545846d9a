# Helpers for programs that run under Wine on a Unix build machine, and
# natively on Windows.

# windows_path(out dir): dir as the programs see it: Wine's Z: drive maps
# the Unix root.
function(windows_path out dir)
  if(CMAKE_HOST_UNIX)
    set(${out} "Z:${dir}" PARENT_SCOPE)
  else()
    file(TO_NATIVE_PATH ${dir} native)
    set(${out} ${native} PARENT_SCOPE)
  endif()
endfunction()

# give_sound_home(test dir [CAPTURE]): the test gets HOME=dir, whose
# .asoundrc sends everything played on the default wave device to dir/out.raw
# (ALSA reads it when Wine opens the device). With CAPTURE the test is also
# told where that file is, as SOUND_CAPTURE_FILE. Only on Unix: elsewhere
# the test plays to the real device.
function(give_sound_home test dir)
  if(NOT CMAKE_HOST_UNIX)
    return()
  endif()
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/.asoundrc
    "pcm.!default { type file; slave.pcm \"null\"; file \"${dir}/out.raw\"; format \"raw\" }\n")
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "HOME=${dir}")
  if("CAPTURE" IN_LIST ARGN)
    windows_path(capture ${dir}/out.raw)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "SOUND_CAPTURE_FILE=${capture}")
  endif()
endfunction()
