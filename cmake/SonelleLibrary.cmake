# sonelle_library(NAME [DEPENDS targets...])
# Builds every .cpp of the calling folder (and of its controls/ subfolder for ui)
# into the static library sonelle_NAME. A folder without sources yet gives an
# interface library, so the layers above can already link it.
function(sonelle_library name)
    cmake_parse_arguments(ARG "" "" "DEPENDS;SUBDIRS" ${ARGN})
    set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(sub ${ARG_SUBDIRS})
        list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${globs})
    # Headers too, so that moc sees every Q_OBJECT class.
    list(TRANSFORM globs REPLACE "\\.cpp$" ".h" OUTPUT_VARIABLE header_globs)
    file(GLOB headers CONFIGURE_DEPENDS ${header_globs})
    set(target sonelle_${name})
    if(sources)
        add_library(${target} STATIC ${sources} ${headers})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    else()
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
    endif()
endfunction()

# sonelle_tests(NAME [LIBS targets...] [GUI])
# One GoogleTest executable per test folder tests/NAME/: every .cpp in it, labelled
# NAME. Its main() (tests/support/test_main.cpp) picks the offscreen Qt platform and
# the silent audio output unless the environment names others.
function(sonelle_tests name)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
    if(NOT sources)
        return()
    endif()
    set(target test_${name})
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} sonelle_test_support GTest::gtest GTest::gmock)
    target_compile_definitions(${target} PRIVATE
        SONELLE_BUILD_DIR="${CMAKE_BINARY_DIR}"
        SONELLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    # Tests of a part may run the companion on its files.
    add_dependencies(${target} sonelle-tool)
    gtest_discover_tests(${target}
        DISCOVERY_MODE POST_BUILD
        TEST_PREFIX "${name}."
        PROPERTIES LABELS ${name})
endfunction()
