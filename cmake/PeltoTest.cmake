# pelto_add_qtest(<folder> <topic> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                 [ENVIRONMENT <VAR=value...>] [TIMEOUT <seconds>] [LOADS_PLUGINS])
#
# Tests have the PDF engine linked in, which the program loads as a plugin; LOADS_PLUGINS makes a test
# that loads the plugins as the program does instead (tests of the loading).
# One QtTest executable per test file, named tst_<topic>, registered with CTest as <folder>.<topic>.
# Each test gets a program folder of its own, so files a test writes beside the program
# (dev_config.ini, debugConfig.ini) never meet another test running in parallel.
function(pelto_add_qtest folder topic)
    cmake_parse_arguments(ARG "LOADS_PLUGINS" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    set(target tst_${folder}_${topic})
    add_executable(${target} ${ARG_SOURCES})
    if(ARG_LIBS)
        target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    else()
        target_link_libraries(${target} PRIVATE pelto_client)
    endif()
    target_link_libraries(${target} PRIVATE pelto_test_support Qt5::Test pelto_warnings)
    if(ARG_LOADS_PLUGINS)
        pelto_link_for_plugins(${target})
        target_compile_definitions(${target} PRIVATE PELTO_PLUGIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    else()
        pelto_link_pdf_engine(${target})
    endif()
    # Players and recorders come from the multimedia plugin beside the programs.
    add_dependencies(${target} pelto_multimedia)
    # Only a test with the client's flags can reuse the shared precompiled headers.
    # (-pthread everywhere: some tests add GStreamer, which brings it, and a header compiled without it
    # would not be used.)
    if(PELTO_PCH AND (NOT ARG_LIBS OR ARG_LIBS STREQUAL "pelto_client"))
        target_compile_options(${target} PRIVATE -pthread)
        target_precompile_headers(${target} REUSE_FROM pelto_test_pch)
    endif()
    # The test's own moc file is almost always empty (the test includes its .moc): loading the precompiled
    # headers would be most of its compile.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    set(outdir ${CMAKE_BINARY_DIR}/tests/${folder}/${topic}/bin)
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${outdir}
        OUTPUT_NAME tst_${topic})
    # A test on a real display gets an X server of its own: another test's window can never be drawn over
    # the one it reads, however many run at once.
    if("xvfb" IN_LIST ARG_LABELS)
        add_test(NAME ${folder}.${topic}
            COMMAND ${CMAKE_SOURCE_DIR}/tests/support/own-display.sh $<TARGET_FILE:${target}>
            WORKING_DIRECTORY ${outdir})
    else()
        add_test(NAME ${folder}.${topic} COMMAND ${target} WORKING_DIRECTORY ${outdir})
    endif()
    # The self-help pages ship in the resources folder beside the program; every test program has them too.
    foreach(page SelfRescue0.html SelfRescue1.html SelfRescue2.html)
        configure_file(${CMAKE_SOURCE_DIR}/resources/selfrescue/${page} ${outdir}/resources/${page} COPYONLY)
    endforeach()
    # So are the gifts of the teacher's award mode.
    file(GLOB gifts ${CMAKE_SOURCE_DIR}/resources/program/gift/*.png)
    foreach(gift ${gifts})
        get_filename_component(name ${gift} NAME)
        configure_file(${gift} ${outdir}/resources/gift/${name} COPYONLY)
    endforeach()
    # A net for hangs, not a speed limit: the class-window tests take 20 s alone and several times that
    # on a busy machine.
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 180)
    endif()
    # The sanitizers make a test run several times slower.
    if(PELTO_SANITIZE OR PELTO_FUZZ)
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4")
    endif()
    set(labels ${folder} ${ARG_LABELS})
    set(env QT_QPA_PLATFORM=offscreen ${ARG_ENVIRONMENT})
    if("xvfb" IN_LIST ARG_LABELS)
        set(env QT_QPA_PLATFORM=xcb QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox ${ARG_ENVIRONMENT})
    endif()
    set_tests_properties(${folder}.${topic} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${labels}"
        ENVIRONMENT "${env}")
endfunction()
