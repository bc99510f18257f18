# Packs a skin folder into a zip with traditional PKWARE encryption, the form in which the programs read their skins.
#   velkaro_pack_skin(TARGET_NAME SOURCE_DIR OUTPUT PASSWORD)
# The files go in sorted by their relative path, without extra attributes (-X) or folder entries (-D), so the
# archive's layout does not depend on the order in which the file system lists them. Every archive is part of the
# default build.
find_program(VELKARO_ZIP zip REQUIRED)

function(velkaro_pack_skin target_name source_dir output password)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${source_dir}" CONFIGURE_DEPENDS "${source_dir}/*")
    list(SORT files)
    set(inputs "")
    foreach(file IN LISTS files)
        list(APPEND inputs "${source_dir}/${file}")
    endforeach()
    add_custom_command(
        OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -E rm -f "${output}"
        COMMAND "${VELKARO_ZIP}" -q -X -D -P "${password}" -r "${output}" ${files}
        WORKING_DIRECTORY "${source_dir}"
        DEPENDS ${inputs}
        COMMENT "Packing skin ${source_dir}"
        VERBATIM)
    add_custom_target(${target_name} ALL DEPENDS "${output}")
endfunction()
