# A cross build's programs: the demo, quell-capture and qhuff for the target. The song is composed
# by its generator built with the host compiler, as the art is drawn (assets/assets.cmake), so both
# are the same bytes as a native build's.
if(WIN32)
    # The demo is a windowed program: no console opens beside it.
    set_target_properties(quell-ostrin PROPERTIES WIN32_EXECUTABLE ON)
endif()
add_subdirectory(${CMAKE_SOURCE_DIR}/tools/capture ${CMAKE_BINARY_DIR}/tools/capture)
add_subdirectory(${CMAKE_SOURCE_DIR}/tools/qhuff ${CMAKE_BINARY_DIR}/tools/qhuff)
if(WIN32)
    # The tools read and write bytes, as on POSIX systems: no CR-LF or ^Z translation.
    target_sources(quell-capture PRIVATE ${CMAKE_SOURCE_DIR}/tools/windows/binary_io.cpp)
    target_sources(qhuff PRIVATE ${CMAKE_SOURCE_DIR}/tools/windows/binary_io.cpp)
endif()

include(${CMAKE_SOURCE_DIR}/cmake/host-song.cmake)
