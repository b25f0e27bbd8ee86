# The program is built in layers, each folder of src/ a library of its own:
#
#   data, gravity  ->  outer
#   data, mesh, gravity, outer  ->  engine  ->  words  ->  map  ->  gui
#                                                     ->  cli
#
# A library links only the layers below it, and its sources may include only from its own
# folder and those layers. kestrum_layer() checks the includes when the build is configured
# (and again whenever a source changes), so an include against the direction stops the build.

# kestrum_layer(FOLDER <folder> USES <folders below>... SOURCES <files>...)
function(kestrum_layer)
    cmake_parse_arguments(L "" "FOLDER" "USES;SOURCES" ${ARGN})
    set(_allowed ${L_FOLDER} ${L_USES})
    foreach(_file ${L_SOURCES})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_file})
        file(STRINGS ${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z_]+/")
        foreach(_line ${_includes})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z_]+)/.*" "\\1" _folder
                   "${_line}")
            if(NOT _folder IN_LIST _allowed)
                message(FATAL_ERROR "${_file} includes from ${_folder}/, but ${L_FOLDER}/ may "
                                    "include only from: ${_allowed}")
            endif()
        endforeach()
    endforeach()
endfunction()
