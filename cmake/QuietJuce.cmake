# JUCE is third-party code: a build shows the project's own diagnostics only.
#
# brevane_quiet_juce_headers(), before the project's folders are added: JUCE's module folder is
# a system include folder for every target, so warnings inside JUCE's headers are not reported
# where the project's code includes them (GCC and Clang let a system folder win over the same
# folder given with -I, which JUCE's targets add).
#
# brevane_quiet_juce_sources(), after them: the module sources JUCE compiles into the project's
# targets (juce_core.cpp and the like, the plug-in wrappers, the LV2 helper, and the patched
# copies of some) are compiled without warnings, in every folder that has targets.
macro(brevane_quiet_juce_headers)
    include_directories(SYSTEM "${JUCE_MODULES_DIR}")
endmacro()

function(brevane_folders_with_targets folder result)
    set(folders "${folder}")
    get_property(children DIRECTORY "${folder}" PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        brevane_folders_with_targets("${child}" below)
        list(APPEND folders ${below})
    endforeach()
    set(${result} ${folders} PARENT_SCOPE)
endfunction()

function(brevane_quiet_juce_sources)
    file(GLOB_RECURSE juce_sources "${JUCE_MODULES_DIR}/*.cpp" "${JUCE_MODULES_DIR}/*.c")
    brevane_folders_with_targets("${PROJECT_SOURCE_DIR}" folders)
    set_source_files_properties(${juce_sources} DIRECTORY ${folders} PROPERTIES COMPILE_OPTIONS -w)

    # Patched copies of JUCE's unity sources (JucePatches.cmake) find the module's other files
    # through the module's folder.
    get_property(patched_sources GLOBAL PROPERTY BREVANE_PATCHED_JUCE_SOURCES)
    foreach(source IN LISTS patched_sources)
        get_property(module_dir GLOBAL PROPERTY "BREVANE_PATCHED_JUCE_MODULE:${source}")
        set_source_files_properties("${source}" DIRECTORY ${folders} PROPERTIES COMPILE_OPTIONS "-w;-iquote;${module_dir}")
    endforeach()
endfunction()
