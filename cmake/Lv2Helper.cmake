# The LV2 bundle's .ttl files are written after the link by JUCE's helper
# program, which loads the plug-in and asks it to describe itself. JUCE's CMake
# runs whatever target is called "juce_lv2_helper", building its own only when
# there is none; this file declares one first, before juce_add_plugin.
#
# Describing itself means constructing one processor, and that starts the meter
# server, which records its port in the user's application-data folder. A build
# must not write into the builder's home, so the helper (the one Debian's JUCE
# package ships already built) runs through a small script with a home inside
# the build tree.

if(TARGET juce_lv2_helper OR NOT TARGET juce::juce_lv2_helper)
    # Without a prebuilt helper, JUCE builds and runs its own.
    return()
endif()

get_target_property(_zarnell_lv2_helper_program juce::juce_lv2_helper LOCATION)

set(ZARNELL_LV2_HELPER_HOME "${CMAKE_BINARY_DIR}/lv2-helper-home")
file(MAKE_DIRECTORY "${ZARNELL_LV2_HELPER_HOME}")

set(_zarnell_lv2_helper_script "${CMAKE_BINARY_DIR}/lv2-helper.sh")
file(GENERATE OUTPUT "${_zarnell_lv2_helper_script}"
    CONTENT "#!/bin/sh\nHOME='${ZARNELL_LV2_HELPER_HOME}' exec '${_zarnell_lv2_helper_program}' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

add_executable(juce_lv2_helper IMPORTED)
set_target_properties(juce_lv2_helper PROPERTIES IMPORTED_LOCATION "${_zarnell_lv2_helper_script}")
