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
