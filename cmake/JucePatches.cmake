# Fixes to JUCE's own code that ships in Brevane's binaries. Each is a small patch under
# patches/, applied to a copy of one module file in the build tree; the target
# compiles against the copy, and the system's JUCE is never touched. A patch that does not
# apply cleanly (a newer JUCE that changed or already fixed the code) is skipped with a message,
# and the module file is compiled as it is.
find_program(BREVANE_PATCH_PROGRAM patch REQUIRED)

# Sets result_var to whether the patch applies cleanly to the original; says so when it does not.
function(brevane_juce_patch_applies original patch_file result_var)
    execute_process(
        COMMAND "${BREVANE_PATCH_PROGRAM}" --dry-run --silent --force --reject-file=- -o /dev/null "${original}" "${patch_file}"
        RESULT_VARIABLE does_not_apply OUTPUT_QUIET ERROR_QUIET)
    if(does_not_apply)
        get_filename_component(patch_name "${patch_file}" NAME)
        file(RELATIVE_PATH module_file "${JUCE_MODULES_DIR}" "${original}")
        message(STATUS "${patch_name} does not apply to JUCE ${JUCE_VERSION}: ${module_file} is compiled unpatched")
        set(${result_var} FALSE PARENT_SCOPE)
    else()
        set(${result_var} TRUE PARENT_SCOPE)
    endif()
endfunction()

function(brevane_patch_juce_module_file target module_file patch_file)
    get_filename_component(patch_name "${patch_file}" NAME_WE)
    set(original "${JUCE_MODULES_DIR}/${module_file}")
    set(copy_root "${CMAKE_BINARY_DIR}/patched-juce-modules/${target}")
    set(copy "${copy_root}/${module_file}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch_file}")

    brevane_juce_patch_applies("${original}" "${patch_file}" applies)
    if(NOT applies)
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

# The same for a file that one of JUCE's unity sources includes by a relative path (a plug-in
# format's client, a platform's window code). The unity source and the patched file are copied
# side by side into the build tree when the project is configured, so the copy finds the patched
# file first and the module's other files through the module's folder (brevane_quiet_juce_sources
# gives every folder's targets that search path). The copy replaces the original among the
# sources of the module's interface target, which every target using the module compiles.
function(brevane_patch_juce_unity_source interface_target module unity_source included_file patch_file)
    get_filename_component(patch_name "${patch_file}" NAME_WE)
    set(module_dir "${JUCE_MODULES_DIR}/${module}")
    set(copy_root "${CMAKE_BINARY_DIR}/patched-juce-modules/${interface_target}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
        "${module_dir}/${unity_source}" "${module_dir}/${included_file}" "${patch_file}")

    get_target_property(sources ${interface_target} INTERFACE_SOURCES)
    if(NOT "${module_dir}/${unity_source}" IN_LIST sources)
        message(STATUS "${patch_name}.patch: ${interface_target} does not compile ${unity_source} here; nothing to patch")
        return()
    endif()

    brevane_juce_patch_applies("${module_dir}/${included_file}" "${patch_file}" applies)
    if(NOT applies)
        return()
    endif()

    # Written only when their content changes, so a reconfigure rebuilds nothing by itself.
    configure_file("${module_dir}/${unity_source}" "${copy_root}/${unity_source}" COPYONLY)
    get_filename_component(included_folder "${copy_root}/${included_file}" DIRECTORY)
    file(MAKE_DIRECTORY "${included_folder}")
    execute_process(
        COMMAND "${BREVANE_PATCH_PROGRAM}" --silent --force --reject-file=- -o "${copy_root}/${included_file}.new"
                "${module_dir}/${included_file}" "${patch_file}"
        RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "${patch_name}.patch passed its dry run but did not apply")
    endif()
    file(COPY_FILE "${copy_root}/${included_file}.new" "${copy_root}/${included_file}" ONLY_IF_DIFFERENT)
    file(REMOVE "${copy_root}/${included_file}.new")

    list(TRANSFORM sources REPLACE "^${module_dir}/${unity_source}$" "${copy_root}/${unity_source}")
    set_property(TARGET ${interface_target} PROPERTY INTERFACE_SOURCES ${sources})
    set_property(GLOBAL APPEND PROPERTY BREVANE_PATCHED_JUCE_SOURCES "${copy_root}/${unity_source}")
    set_property(GLOBAL PROPERTY "BREVANE_PATCHED_JUCE_MODULE:${copy_root}/${unity_source}" "${module_dir}")
    message(STATUS "${patch_name}.patch applies to JUCE ${JUCE_VERSION}: ${unity_source} is compiled with a patched ${included_file}")
endfunction()
