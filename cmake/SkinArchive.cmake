# Packs a skin folder into a zip with traditional PKWARE encryption, the form in which the programs read their skins.
#   velkaro_pack_skin(TARGET_NAME SOURCE_DIR OUTPUT PASSWORD [FOLDER_ENTRIES])
# The files go in sorted by their relative path, without extra attributes (-X) and without recursion, so the
# archive's layout does not depend on the order in which the file system lists them. Folders get entries of their
# own ("bk/" before "bk/main_bk.png") only with FOLDER_ENTRIES, for an archive whose listed contents include them.
# Every archive is part of the default build.
find_program(VELKARO_ZIP zip REQUIRED)

function(velkaro_pack_skin target_name source_dir output password)
    cmake_parse_arguments(ARG "FOLDER_ENTRIES" "" "" ${ARGN})
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${source_dir}" CONFIGURE_DEPENDS "${source_dir}/*")
    set(inputs "")
    set(members ${files})
    foreach(file IN LISTS files)
        list(APPEND inputs "${source_dir}/${file}")
        if(ARG_FOLDER_ENTRIES)
            get_filename_component(folder "${file}" DIRECTORY)
            while(folder)
                list(APPEND members "${folder}/")
                get_filename_component(folder "${folder}" DIRECTORY)
            endwhile()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES members)
    list(SORT members)
    if(ARG_FOLDER_ENTRIES)
        set(folder_option "")
    else()
        set(folder_option "-D")
    endif()
    add_custom_command(
        OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -E rm -f "${output}"
        COMMAND "${VELKARO_ZIP}" -q -X ${folder_option} -P "${password}" "${output}" ${members}
        WORKING_DIRECTORY "${source_dir}"
        DEPENDS ${inputs}
        COMMENT "Packing skin ${source_dir}"
        VERBATIM)
    add_custom_target(${target_name} ALL DEPENDS "${output}")
endfunction()
