# The web build (emscripten): the show's library with the web backend for the playing page and
# with the offline backend for the capture page, and the site that serves both.
#
# Configured by scripts/build-web.sh: SDL2 and libopenmpt for WebAssembly come from
# QUELL_WEB_PREFIX (scripts/setup-web.sh), the art's blobs from QUELL_HOST_ASSET_DIR and the song
# from QUELL_HOST_SONG, both made by a native build of the same sources.

set(QUELL_WEB_PREFIX "" CACHE PATH "Prefix holding SDL2 and libopenmpt built for WebAssembly")
set(QUELL_HOST_SONG "" CACHE FILEPATH "question.xm as the native build composed it")
set(QUELL_SITE_DIR ${CMAKE_BINARY_DIR}/site CACHE PATH "Where the site is written")
if(NOT EXISTS ${QUELL_WEB_PREFIX}/lib/libSDL2.a OR NOT EXISTS ${QUELL_WEB_PREFIX}/lib/libopenmpt.a)
    message(FATAL_ERROR "QUELL_WEB_PREFIX (${QUELL_WEB_PREFIX}) has no SDL2 or libopenmpt for WebAssembly; "
        "run scripts/setup-web.sh, or build with scripts/build-web.sh")
endif()

# WebAssembly's 128-bit vectors carry the show's vector-extension loops (the baseline ones); there
# is no fused multiply-add among them, so the geometry keeps its bits.
foreach(layer core assets engine3d effects timeline shell)
    target_compile_options(quell_${layer} PRIVATE -msimd128)
endforeach()

add_library(quell_web_sdl2 STATIC IMPORTED)
set_target_properties(quell_web_sdl2 PROPERTIES
    IMPORTED_LOCATION ${QUELL_WEB_PREFIX}/lib/libSDL2.a
    INTERFACE_INCLUDE_DIRECTORIES ${QUELL_WEB_PREFIX}/include/SDL2)
add_library(quell_web_openmpt STATIC IMPORTED)
set_target_properties(quell_web_openmpt PROPERTIES
    IMPORTED_LOCATION ${QUELL_WEB_PREFIX}/lib/libopenmpt.a
    INTERFACE_INCLUDE_DIRECTORIES ${QUELL_WEB_PREFIX}/include
    # libopenmpt reports a file it cannot load by an exception caught inside its C interface.
    INTERFACE_LINK_OPTIONS -fexceptions)

# Platform backends, picked at link time: the page's (canvas, document, SDL's Web Audio) and the
# offline one; object libraries, as in the native build, so that link order cannot drop them.
set(QUELL_PLATFORM_COMMON platform/common/player.cpp platform/common/module_file_posix.cpp)
file(GLOB QUELL_PLATFORM_WEB CONFIGURE_DEPENDS platform/web/*.cpp)
file(GLOB QUELL_PLATFORM_OFFLINE CONFIGURE_DEPENDS platform/offline/*.cpp)
add_library(quell_web OBJECT ${QUELL_PLATFORM_WEB} platform/common/music_sdl_audio.cpp platform/common/held_clock.cpp
    ${QUELL_PLATFORM_COMMON})
target_include_directories(quell_web PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quell_web PUBLIC quell_core quell_web_sdl2 quell_web_openmpt)
# The page writes the song into the program's own files, beside it: no data folder to look in.
target_compile_definitions(quell_web PRIVATE QUELL_DATA_FROM_PROGRAM="")
add_library(quell_offline OBJECT ${QUELL_PLATFORM_OFFLINE} ${QUELL_PLATFORM_COMMON})
target_include_directories(quell_offline PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(quell_offline PUBLIC quell_core quell_web_openmpt)

# Both programs are factories (MODULARIZE) that the page instantiates: a fresh instance for every
# showing, so that a second one starts from the same state as the first. The memory is fixed, so
# the canvas's view of the pixels stays valid; the song is written into the instance's files.
set(QUELL_WEB_LINK_OPTIONS
    --no-entry
    -sMODULARIZE=1
    -sENVIRONMENT=web
    -sINITIAL_MEMORY=64MB
    -sALLOW_MEMORY_GROWTH=0
    -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/library-functions.txt)
# The JavaScript helpers SDL's audio calls, through a file: their names begin with a dollar sign.
file(WRITE ${CMAKE_BINARY_DIR}/library-functions.txt "$autoResumeAudioContext\n$dynCall\n")

add_executable(quell-ostrin-web web/show_main.cpp)
target_link_libraries(quell-ostrin-web PRIVATE quell quell_web)
# The page's keys as the show's codes (platform/web/keys.js) go before the program's own script.
target_link_options(quell-ostrin-web PRIVATE ${QUELL_WEB_LINK_OPTIONS} -sEXPORT_NAME=createQuellShow
    --pre-js ${CMAKE_SOURCE_DIR}/platform/web/keys.js)
set_property(TARGET quell-ostrin-web APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/platform/web/keys.js)
set_target_properties(quell-ostrin-web PROPERTIES OUTPUT_NAME quell-ostrin SUFFIX .js)

add_executable(quell-frames-web web/frames_main.cpp)
target_link_libraries(quell-frames-web PRIVATE quell quell_offline)
target_link_options(quell-frames-web PRIVATE ${QUELL_WEB_LINK_OPTIONS} -sEXPORT_NAME=createQuellFrames)
set_target_properties(quell-frames-web PROPERTIES OUTPUT_NAME quell-frames SUFFIX .js)

# The site: the page, both programs and the song, copied whenever one of them changes.
set(QUELL_PAGE_FILES ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.js ${CMAKE_SOURCE_DIR}/web/page.css
    ${CMAKE_SOURCE_DIR}/web/scaling.js)
set(siteStamp ${CMAKE_BINARY_DIR}/site.stamp)
add_custom_command(OUTPUT ${siteStamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUELL_SITE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${QUELL_PAGE_FILES} ${QUELL_SITE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy
        $<TARGET_FILE:quell-ostrin-web> $<TARGET_FILE_DIR:quell-ostrin-web>/quell-ostrin.wasm
        $<TARGET_FILE:quell-frames-web> $<TARGET_FILE_DIR:quell-frames-web>/quell-frames.wasm
        ${QUELL_SITE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${QUELL_HOST_SONG} ${QUELL_SITE_DIR}/question.xm
    COMMAND ${CMAKE_COMMAND} -E touch ${siteStamp}
    DEPENDS quell-ostrin-web quell-frames-web ${QUELL_PAGE_FILES} ${QUELL_HOST_SONG}
    COMMENT "Writing the site to ${QUELL_SITE_DIR}")
add_custom_target(quell_site ALL DEPENDS ${siteStamp})
