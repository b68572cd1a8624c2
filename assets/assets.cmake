# The compiled-in art: generated pictures (or an artist's PNGs in assets/art/), checked and
# converted to their stored forms, and embedded into `quell_assets` by an assembler file of .incbin lines.
#
# Native builds run the generator and the converter they build themselves. A cross build cannot
# run its own tools: it takes the converted blobs from QUELL_HOST_ASSET_DIR (the assets/ folder
# of a native build of the same sources) or, when that is empty, builds the two tools with the
# host compiler as an external project.

# In the order of the catalogue, which is also their order in memory.
set(QUELL_ASSET_NAMES
    texBlocks texMottled imgLogo imgTextStrip1 imgTextStrip2
    imgBackdropA imgBackdropB imgBackdropC imgBackdropD
    imgCaption01 imgCaption02 imgCaption03 imgCaption04 imgCaption05 imgCaption06
    imgCaption07 imgCaption08 imgCaption09 imgGreetings1 imgGreetings2
    imgCaption10 imgCaption11 imgCaption12 imgTextPanel1 imgTextPanel2 imgTextPanel3
    imgSprite1 imgSprite2 imgSprite3 rawCornerLabel rawCornerLogo palShared)

set(QUELL_HOST_ASSET_DIR "" CACHE PATH "Cross builds: the assets/ folder of a native build whose blobs to embed")

set(QUELL_ASSET_DIR ${CMAKE_BINARY_DIR}/assets)          # blobs, gallery
set(QUELL_ASSET_GEN_DIR ${QUELL_ASSET_DIR}/gen)          # the generator's pictures
set(QUELL_ART_DIR ${CMAKE_SOURCE_DIR}/assets/art)        # an artist's replacements
file(MAKE_DIRECTORY ${QUELL_ASSET_GEN_DIR})

# Dropping a picture into assets/art/ reconfigures, so that the converter takes it.
file(GLOB QUELL_ART_FILES CONFIGURE_DEPENDS ${QUELL_ART_DIR}/*.png ${QUELL_ART_DIR}/*.txt)

set(blobs "")
set(sourceArgs "")
set(artSources "")
foreach(name ${QUELL_ASSET_NAMES})
    list(APPEND blobs ${QUELL_ASSET_DIR}/${name}.bin)
    if(name STREQUAL "palShared")
        set(file ${name}.txt)
    else()
        set(file ${name}.png)
    endif()
    if(EXISTS ${QUELL_ART_DIR}/${file})
        list(APPEND sourceArgs ${name}=${QUELL_ART_DIR}/${file})
        list(APPEND artSources ${QUELL_ART_DIR}/${file})
    else()
        list(APPEND sourceArgs ${name}=${QUELL_ASSET_GEN_DIR}/${file})
    endif()
endforeach()

# The list of sources, rewritten only when it changes: taking a picture out of assets/art/ (or
# putting one in) converts again even though no source file is newer than the blobs.
string(REPLACE ";" "\n" sourceList "${sourceArgs}")
file(CONFIGURE OUTPUT ${QUELL_ASSET_DIR}/sources.txt CONTENT "${sourceList}\n")

set(artStamp ${QUELL_ASSET_GEN_DIR}/artgen.stamp)
set(convStamp ${QUELL_ASSET_DIR}/imgconv.stamp)

if(NOT CMAKE_CROSSCOMPILING OR QUELL_HOST_ASSET_DIR STREQUAL "")
    if(NOT CMAKE_CROSSCOMPILING)
        # The root adds tools/ only for a full build; a library-only build adds the two it needs.
        if(QUELL_LIBRARY_ONLY)
            add_subdirectory(${CMAKE_SOURCE_DIR}/tools/imgconv ${CMAKE_BINARY_DIR}/tools/imgconv)
            add_subdirectory(${CMAKE_SOURCE_DIR}/tools/artgen ${CMAKE_BINARY_DIR}/tools/artgen)
        endif()
        set(artgen $<TARGET_FILE:quell-artgen>)
        set(imgconv $<TARGET_FILE:quell-imgconv>)
        set(toolDepends quell-artgen quell-imgconv)
    else()
        include(ExternalProject)
        set(hostBin ${CMAKE_BINARY_DIR}/host-tools)
        ExternalProject_Add(quell_host_tools
            SOURCE_DIR ${CMAKE_SOURCE_DIR}/assets/host
            BINARY_DIR ${hostBin}
            CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
            INSTALL_COMMAND ""
            BUILD_ALWAYS ON
            BUILD_BYPRODUCTS ${hostBin}/tools/artgen/quell-artgen ${hostBin}/tools/imgconv/quell-imgconv)
        set(artgen ${hostBin}/tools/artgen/quell-artgen)
        set(imgconv ${hostBin}/tools/imgconv/quell-imgconv)
        set(toolDepends quell_host_tools ${artgen} ${imgconv})
    endif()
    # Both tools leave files whose bytes did not change alone, so a rebuilt tool that draws the
    # same art costs one run of each and no reassembly.
    add_custom_command(OUTPUT ${artStamp}
        COMMAND ${artgen} ${QUELL_ASSET_GEN_DIR}
        COMMAND ${CMAKE_COMMAND} -E touch ${artStamp}
        DEPENDS ${toolDepends}
        COMMENT "Drawing the art")
    add_custom_command(OUTPUT ${convStamp}
        BYPRODUCTS ${blobs}
        COMMAND ${imgconv} --out ${QUELL_ASSET_DIR} --stamp ${convStamp} ${sourceArgs}
        DEPENDS ${artStamp} ${artSources} ${QUELL_ASSET_DIR}/sources.txt ${toolDepends}
        COMMENT "Checking and converting the art")
    set(blobDir ${QUELL_ASSET_DIR})
else()
    set(blobDir ${QUELL_HOST_ASSET_DIR})
    set(blobs "")
    foreach(name ${QUELL_ASSET_NAMES})
        list(APPEND blobs ${blobDir}/${name}.bin)
    endforeach()
    add_custom_command(OUTPUT ${convStamp}
        COMMAND ${CMAKE_COMMAND} -E touch ${convStamp}
        DEPENDS ${blobs}
        COMMENT "Taking the art from ${blobDir}")
endif()
add_custom_target(quell_asset_blobs DEPENDS ${convStamp})

# One assembler file with a blob per asset; it is reassembled only when a blob changes.
set(assetAsm "/* Generated by assets/assets.cmake: the compiled-in assets as AssetBlobs. */\n")
string(APPEND assetAsm "#include \"${CMAKE_SOURCE_DIR}/assets/blob.inc\"\n    QO_ASSET_SECTION\n")
set(embedded "")
foreach(name ${QUELL_ASSET_NAMES})
    string(APPEND assetAsm "    assetFile ${name}, \"${blobDir}/${name}.bin\"\n")
    list(APPEND embedded ${blobDir}/${name}.bin)
endforeach()
file(CONFIGURE OUTPUT ${QUELL_ASSET_DIR}/embedded.S CONTENT "${assetAsm}")
set_source_files_properties(${QUELL_ASSET_DIR}/embedded.S PROPERTIES
    OBJECT_DEPENDS "${embedded};${CMAKE_SOURCE_DIR}/assets/blob.inc")
set_source_files_properties(${CMAKE_SOURCE_DIR}/assets/ramps.S PROPERTIES
    OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/assets/blob.inc)
target_sources(quell_assets PRIVATE ${QUELL_ASSET_DIR}/embedded.S ${CMAKE_SOURCE_DIR}/assets/ramps.S)
add_dependencies(quell_assets quell_asset_blobs)
