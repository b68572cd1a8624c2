# Installing the demo, its two tools and its song, and packing them: a .deb on Linux, a .zip for Windows.
#   cmake --install <build> [--prefix DIR]    the layout below under the prefix
#   cpack --config <build>/CPackConfig.cmake  the package (scripts/package.sh makes both)
include(GNUInstallDirs)

set(QUELL_VERSION ${PROJECT_VERSION})  # the release the packages carry: the project's version
# The song the packages carry: the one the build composes.
set(QUELL_PACKAGE_SONG ${QUELL_RUN_DIR}/question.xm CACHE FILEPATH "The song installed beside the programs")

foreach(program quell-ostrin quell-capture qhuff)
    if(NOT TARGET ${program})
        message(FATAL_ERROR "Installing needs the program ${program}, which this configuration does not build")
    endif()
endforeach()

if(WIN32)
    # One folder that can be unpacked anywhere: the programs, the song beside them, the documents,
    # and the licences of everything linked into the programs.
    set(QUELL_INSTALL_BIN .)
    set(QUELL_INSTALL_DATA .)
    set(QUELL_INSTALL_DOC .)
    set(QUELL_DATA_FROM_PROGRAM "")
    # name=file pairs: licence texts shipped as licences/<name>.txt. Debian's copyright files of the
    # same sources serve; a build that links something else gives its own list.
    set(QUELL_PACKAGE_LICENCES
        "SDL2=/usr/share/doc/libsdl2-2.0-0/copyright"
        "libopenmpt=/usr/share/doc/libopenmpt0/copyright"
        "libpng=/usr/share/doc/libpng16-16/copyright"
        "FreeType=/usr/share/doc/libfreetype6/copyright"
        "zlib=/usr/share/doc/zlib1g/copyright"
        "mingw-w64-runtime=/usr/share/doc/mingw-w64-common/copyright"
        "gcc-runtime=/usr/share/doc/gcc-mingw-w64-base/copyright"
        CACHE STRING "Licences of what the Windows programs link statically, as name=file pairs")
else()
    set(QUELL_INSTALL_BIN ${CMAKE_INSTALL_BINDIR})
    set(QUELL_INSTALL_DATA ${CMAKE_INSTALL_DATADIR}/quell-ostrin)
    set(QUELL_INSTALL_DOC ${CMAKE_INSTALL_DATAROOTDIR}/doc/quell-ostrin)
    # The demo looks for its song in the data folder by this path from its own folder, so an
    # installed tree finds it under any prefix.
    file(RELATIVE_PATH QUELL_DATA_FROM_PROGRAM ${CMAKE_INSTALL_FULL_BINDIR}
         ${CMAKE_INSTALL_FULL_DATADIR}/quell-ostrin)
endif()
target_compile_definitions(quell_sdl PRIVATE QUELL_DATA_FROM_PROGRAM="${QUELL_DATA_FROM_PROGRAM}")

install(TARGETS quell-ostrin quell-capture qhuff RUNTIME DESTINATION ${QUELL_INSTALL_BIN})
install(FILES ${QUELL_PACKAGE_SONG} DESTINATION ${QUELL_INSTALL_DATA})
install(FILES README.md DESTINATION ${QUELL_INSTALL_DOC})
if(WIN32)
    install(FILES LICENSE DESTINATION ${QUELL_INSTALL_DOC} RENAME LICENSE.txt)
    foreach(pair ${QUELL_PACKAGE_LICENCES})
        string(REGEX MATCH "^([^=]+)=(.+)$" matched "${pair}")
        if(NOT matched OR NOT EXISTS "${CMAKE_MATCH_2}")
            message(FATAL_ERROR "Licence '${pair}': no such name=file pair (see QUELL_PACKAGE_LICENCES)")
        endif()
        install(FILES ${CMAKE_MATCH_2} DESTINATION licences RENAME ${CMAKE_MATCH_1}.txt)
    endforeach()
else()
    # Debian keeps a package's licence as its copyright file; the libraries bring their own.
    install(FILES LICENSE DESTINATION ${QUELL_INSTALL_DOC} RENAME copyright)
    install(FILES packaging/quell-ostrin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # The changelog and the programs' manual pages, compressed as Debian keeps them: gzip -9n, the
    # most, with no name or time in the file, so that every build makes the same bytes.
    find_program(QUELL_GZIP gzip REQUIRED)
    set(compressed "")
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
    foreach(pair "changelog=${QUELL_INSTALL_DOC}" "man/quell-ostrin.6=${CMAKE_INSTALL_MANDIR}/man6"
                 "man/quell-capture.1=${CMAKE_INSTALL_MANDIR}/man1" "man/qhuff.1=${CMAKE_INSTALL_MANDIR}/man1")
        string(REGEX MATCH "^([^=]+)=(.+)$" matched "${pair}")
        set(source ${CMAKE_SOURCE_DIR}/packaging/${CMAKE_MATCH_1})
        get_filename_component(name ${source} NAME)
        set(output ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
        add_custom_command(OUTPUT ${output} DEPENDS ${source}
                           COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${QUELL_GZIP} ${source} ${output} VERBATIM)
        install(FILES ${output} DESTINATION ${CMAKE_MATCH_2})
        list(APPEND compressed ${output})
    endforeach()
    add_custom_target(quell_package_docs ALL DEPENDS ${compressed})
endif()

set(CPACK_PACKAGE_NAME quell-ostrin)
set(CPACK_PACKAGE_VENDOR Zarni)
set(CPACK_PACKAGE_VERSION ${QUELL_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Real-time audiovisual demo by Zarni")
set(CPACK_PACKAGE_DESCRIPTION
    "Quell Ostrin plays its own tracker module and, for the length of the song,\n\
shows software-rendered scenes keyed to the song's position: a texture-mapped\n\
tunnel, fogged planes, feedback zoom, blurs and a 3D spike object drawn as\n\
spline tentacles. quell-capture renders the show to frames, video and audio;\n\
qhuff is the Huffman codec that ships beside it.")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME windows-x86_64)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zarni <zarni@quell-ostrin.invalid>")
    set(CPACK_DEBIAN_PACKAGE_SECTION video)
    # The libraries the programs link (SDL2, libopenmpt, libpng, FreeType and the C and C++ runtimes),
    # read from the programs themselves; ffmpeg only for quell-capture --video.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS ffmpeg)
endif()
include(CPack)
