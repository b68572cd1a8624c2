# Cross builds: the soundtrack generator built with the host compiler (cmake/host-song/) writes
# question.xm into the run folder, so the song is the same bytes as a native build's.
include(ExternalProject)
ExternalProject_Add(quell_host_song
    SOURCE_DIR ${CMAKE_SOURCE_DIR}/cmake/host-song
    BINARY_DIR ${CMAKE_BINARY_DIR}/host-song
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DQUELL_RUN_DIR=${QUELL_RUN_DIR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${QUELL_RUN_DIR}/question.xm)
