# Fixes to JUCE's own code that ships in Brevane's binaries. Each is a small patch under
# patches/, applied at build time to a copy of one module file in the build tree; the target
# compiles against the copy, and the system's JUCE is never touched. A patch that does not
# apply cleanly (a newer JUCE that changed or already fixed the code) is skipped with a message,
# and the module file is compiled as it is.
find_program(BREVANE_PATCH_PROGRAM patch REQUIRED)

function(brevane_patch_juce_module_file target module_file patch_file)
    get_filename_component(patch_name "${patch_file}" NAME_WE)
    set(original "${JUCE_MODULES_DIR}/${module_file}")
    set(copy_root "${CMAKE_BINARY_DIR}/patched-juce-modules/${target}")
    set(copy "${copy_root}/${module_file}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch_file}")

    execute_process(
        COMMAND "${BREVANE_PATCH_PROGRAM}" --dry-run --silent --force --reject-file=- -o /dev/null "${original}" "${patch_file}"
        RESULT_VARIABLE does_not_apply OUTPUT_QUIET ERROR_QUIET)
    if(does_not_apply)
        message(STATUS "${patch_name}.patch does not apply to JUCE ${JUCE_VERSION}: ${module_file} is compiled unpatched")
        return()
    endif()

    get_filename_component(copy_folder "${copy}" DIRECTORY)
    add_custom_command(OUTPUT "${copy}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${copy_folder}"
        COMMAND "${BREVANE_PATCH_PROGRAM}" --silent --force --reject-file=- -o "${copy}" "${original}" "${patch_file}"
        DEPENDS "${original}" "${patch_file}"
        COMMENT "Patching ${module_file} (${patch_name})"
        VERBATIM)
    add_custom_target(${target}_${patch_name} DEPENDS "${copy}")
    add_dependencies(${target} ${target}_${patch_name})
    # Found before the module folder by the wrapper's #include <juce_audio_.../...h>.
    target_include_directories(${target} BEFORE PRIVATE "${copy_root}")
    message(STATUS "${patch_name}.patch applies to JUCE ${JUCE_VERSION}: ${target} compiles a patched ${module_file}")
endfunction()
