# Fixes to JUCE's own code that ships in Brevane's binaries. Each is a small patch under
# patches/, applied at build time to a copy of one module file in the build tree; the target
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

# The same for one plug-in format's client (e.g. LV2): its wrapper source includes the client
# by a relative path, so the wrapper source and the patched client are copied side by side into
# the build tree and the copy replaces the original among the format's sources.
function(brevane_patch_juce_plugin_client format client_file patch_file)
    get_filename_component(patch_name "${patch_file}" NAME_WE)
    set(module "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    set(wrapper "juce_audio_plugin_client_${format}.cpp")
    set(copy_root "${CMAKE_BINARY_DIR}/patched-juce-modules/juce_audio_plugin_client_${format}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${module}/${client_file}" "${patch_file}")

    brevane_juce_patch_applies("${module}/${client_file}" "${patch_file}" applies)
    if(NOT applies)
        return()
    endif()

    get_filename_component(client_folder "${copy_root}/${client_file}" DIRECTORY)
    add_custom_command(OUTPUT "${copy_root}/${wrapper}" "${copy_root}/${client_file}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${client_folder}"
        COMMAND "${CMAKE_COMMAND}" -E copy "${module}/${wrapper}" "${copy_root}/${wrapper}"
        COMMAND "${BREVANE_PATCH_PROGRAM}" --silent --force --reject-file=- -o "${copy_root}/${client_file}" "${module}/${client_file}" "${patch_file}"
        DEPENDS "${module}/${wrapper}" "${module}/${client_file}" "${patch_file}"
        COMMENT "Patching ${client_file} (${patch_name})"
        VERBATIM)
    # The wrapper's copy depends on the patched client, which it includes; it is JUCE's code, built
    # without warnings like every other module source.
    set_source_files_properties("${copy_root}/${wrapper}" PROPERTIES OBJECT_DEPENDS "${copy_root}/${client_file}" COMPILE_OPTIONS -w)

    get_target_property(sources juce_audio_plugin_client_${format} INTERFACE_SOURCES)
    list(TRANSFORM sources REPLACE "^${module}/${wrapper}$" "${copy_root}/${wrapper}")
    set_property(TARGET juce_audio_plugin_client_${format} PROPERTY INTERFACE_SOURCES ${sources})
    message(STATUS "${patch_name}.patch applies to JUCE ${JUCE_VERSION}: the ${format} client is compiled patched")
endfunction()
