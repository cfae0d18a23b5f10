# zarnell_use_core(target): link a program (test, benchmark, tool) against the
# core library without compiling the JUCE modules a second time. The modules
# are interface libraries that add their sources to whoever links them, so the
# program takes only their include paths and definitions from the library.
function(zarnell_use_core target)
    target_link_libraries(${target} PRIVATE Zarnell)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Zarnell,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Zarnell,COMPILE_DEFINITIONS>)
endfunction()

# _zarnell_link_into_root(target base folder...): links base/<folder> into the
# target's own include root (build/include-roots/<target>/) and puts that root,
# and nothing else of these folders' parents, on the target's include path.
function(_zarnell_link_into_root target base)
    set(root ${PROJECT_BINARY_DIR}/include-roots/${target})
    file(MAKE_DIRECTORY ${root})
    foreach(folder IN LISTS ARGN)
        file(CREATE_LINK ${base}/${folder} ${root}/${folder} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# zarnell_juce_headers(target module...): compile a target of ours against the
# headers of some JUCE modules, with the definitions the core library uses,
# without their sources (the core library compiles those once).
# Only those modules' folders are on its include path (through links in its
# include root, see zarnell_include_root), so that including any other JUCE
# module, the GUI's say, does not build.
function(zarnell_juce_headers target)
    _zarnell_link_into_root(${target} ${JUCE_MODULES_DIR} ${ARGN})
    foreach(module IN LISTS ARGN)
        target_compile_definitions(${target} PUBLIC $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
    endforeach()
    target_compile_definitions(${target} PUBLIC ${ZARNELL_JUCE_DEFINITIONS})
    target_link_libraries(${target} PUBLIC juce::juce_recommended_config_flags)
    # Compiled as the core library is: its objects go into the plug-in's
    # shared objects too.
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE ON
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# zarnell_include_root(target folder...): the target's sources may include
# "<folder>/..." headers of these folders of the project and no others, so
# that the folders' dependencies point one way (an engine that included the
# plug-in or the editor would not build).
function(zarnell_include_root target)
    _zarnell_link_into_root(${target} ${PROJECT_SOURCE_DIR} ${ARGN})
endfunction()

# The warnings our own sources build with, and must build without: JUCE's
# recommended set plus -Wall -Wextra. JUCE's module sources keep their own.
set(ZARNELL_WARNING_FLAGS
    $<TARGET_PROPERTY:juce_recommended_warning_flags,INTERFACE_COMPILE_OPTIONS> -Wall -Wextra)

# zarnell_warnings(target [sources...]): every source of a target of ours, or
# only the given ones (for the core library, which also compiles JUCE's).
function(zarnell_warnings target)
    if(ARGN)
        set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${ZARNELL_WARNING_FLAGS})
    else()
        target_compile_options(${target} PRIVATE ${ZARNELL_WARNING_FLAGS})
    endif()
endfunction()
