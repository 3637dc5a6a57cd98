# A window is three libraries: pelmarok_<name>, its description and procedures, toolkit-free and
# built everywhere; pelmarok_<name>_qt, its Qt front end (sources under qt/); and
# pelmarok_<name>_win32, its Win32 front end (sources under win32/), each only where its toolkit is.
function(pelmarok_window_libraries name)
    cmake_parse_arguments(PARSE_ARGV 1 window "" "" "SOURCES;LINKS;QT_SOURCES;WIN32_SOURCES")
    add_library(pelmarok_${name} STATIC ${window_SOURCES})
    target_link_libraries(pelmarok_${name} PUBLIC ${window_LINKS})
    pelmarok_warnings(pelmarok_${name})

    if(PELMAROK_GUI)
        add_library(pelmarok_${name}_qt STATIC ${window_QT_SOURCES})
        target_link_libraries(pelmarok_${name}_qt PUBLIC pelmarok_${name} pelmarok_platform_qt
                                                         pelmarok_pictures)
        pelmarok_warnings(pelmarok_${name}_qt)
    endif()

    if(WIN32)
        add_library(pelmarok_${name}_win32 STATIC ${window_WIN32_SOURCES})
        target_link_libraries(pelmarok_${name}_win32 PUBLIC pelmarok_${name}
                                                            pelmarok_platform_win32)
        pelmarok_warnings(pelmarok_${name}_win32)
    endif()
endfunction()
