# Helpers that give every library, test suite and benchmark the same shape.

function(verbatix_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# With Ninja, AUTOMOC reruns only when a file it saw on its last run changes,
# so a source or header that arrives later (a pull, a rebase) would go without
# its meta-object code. When the set of files changes, drop its stamp so that
# it runs again.
function(verbatix_rerun_automoc_on_new_files target)
    string(SHA1 file_set "${ARGN}")
    if(NOT file_set STREQUAL "${VERBATIX_AUTOMOC_FILES_${target}}")
        file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
        set(VERBATIX_AUTOMOC_FILES_${target} "${file_set}" CACHE INTERNAL "")
    endif()
endfunction()

# verbatix_add_library(<name> [LIBS <libraries>...])
# A static library "verbatix_<name>" from every .cpp in the calling folder
# (an interface library while the folder holds only headers). Headers are
# included by their path below src/, e.g. "base/Graphemes.h".
function(verbatix_add_library name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    if(sources)
        add_library(verbatix_${name} STATIC ${sources} ${headers})
        target_include_directories(verbatix_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(verbatix_${name} PUBLIC ${ARG_LIBS})
        verbatix_set_warnings(verbatix_${name})
        verbatix_rerun_automoc_on_new_files(verbatix_${name} ${sources} ${headers})
    else()
        add_library(verbatix_${name} INTERFACE ${headers})
        target_include_directories(verbatix_${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
        target_link_libraries(verbatix_${name} INTERFACE ${ARG_LIBS})
    endif()
endfunction()

# verbatix_add_test_suite(<name> [LIBS <libraries>...] [ENVIRONMENT <VAR=value>...])
# One GoogleTest executable "<name>_tests" from every .cpp in the calling
# folder, linked with the shared test main, registered with CTest.
function(verbatix_add_test_suite name)
    cmake_parse_arguments(ARG "" "" "LIBS;ENVIRONMENT" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name}_tests ${sources})
    target_link_libraries(${name}_tests PRIVATE verbatix_testsupport Qt6::Test ${ARG_LIBS})
    verbatix_set_warnings(${name}_tests)
    verbatix_rerun_automoc_on_new_files(${name}_tests ${sources})
    add_test(NAME ${name} COMMAND ${name}_tests)
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}"
        TIMEOUT 600)
endfunction()

# verbatix_add_benchmark(<name> [QT_EVENT_LOOP | OFFSCREEN | DESKTOP] [LIBS <libraries>...])
# QT_EVENT_LOOP gives the program a main that runs a QCoreApplication,
# OFFSCREEN one that runs a QApplication without a display, DESKTOP one that
# runs the program's own QApplication on the tests' own X display.
function(verbatix_add_benchmark name)
    cmake_parse_arguments(ARG "QT_EVENT_LOOP;OFFSCREEN;DESKTOP" "" "LIBS" ${ARGN})
    add_executable(${name}_bench ${name}Bench.cpp)
    if(ARG_QT_EVENT_LOOP)
        target_sources(${name}_bench PRIVATE QtBenchmarkMain.cpp)
    endif()
    if(ARG_OFFSCREEN)
        target_sources(${name}_bench PRIVATE OffscreenBenchmarkMain.cpp)
        target_link_libraries(${name}_bench PRIVATE verbatix_base Qt6::Widgets)
    endif()
    if(ARG_DESKTOP)
        target_sources(${name}_bench PRIVATE DesktopBenchmarkMain.cpp)
        target_link_libraries(${name}_bench PRIVATE verbatix_linux_backends verbatix_testsupport)
    endif()
    target_link_libraries(${name}_bench PRIVATE benchmark::benchmark ${ARG_LIBS})
    verbatix_set_warnings(${name}_bench)
endfunction()
