# The tools' files module (tools/common): output files and path checks, linked by quell-capture and qhuff.
if(NOT TARGET quell_tool_files)
    if(WIN32)
        set(toolFilesSystem files_windows.cpp)
    else()
        set(toolFilesSystem files_posix.cpp)
    endif()
    add_library(quell_tool_files STATIC ${CMAKE_CURRENT_LIST_DIR}/output_file.cpp
        ${CMAKE_CURRENT_LIST_DIR}/${toolFilesSystem})
    target_include_directories(quell_tool_files PUBLIC ${CMAKE_SOURCE_DIR})
    if(WIN32)
        target_link_libraries(quell_tool_files PUBLIC shell32)  # CommandLineToArgvW: the wide command line
    endif()
endif()
