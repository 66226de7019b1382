# Plugins the program loads when a feature is first used, so that the libraries they need (the web engine,
# the live media stack, Poppler) are not loaded at start-up. A plugin holds only its own code: what it uses of the
# client library it finds in the program, which exports its symbols and carries the whole library.

# pelto_link_for_plugins(<executable>): links the client library whole and exports its symbols.
function(pelto_link_for_plugins target)
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
    # A shared client library is whole by itself, and the plugins find its symbols there.
    if(NOT PELTO_SHARED_CLIENT)
        # Link options come before the libraries, so these archives are taken whole; their later plain
        # mention adds nothing.
        target_link_options(${target} PRIVATE "LINKER:--whole-archive" $<TARGET_FILE:pelto_client>
            $<TARGET_FILE:pelto_shared> $<TARGET_FILE:pelto_rtc_standin> "LINKER:--no-whole-archive")
    endif()
    target_link_libraries(${target} PRIVATE pelto_client)
endfunction()

# pelto_add_plugin(<name> SOURCES <files...> OBJECTS <object libraries...> LIBS <libraries...>)
# A module beside the programs (and installed beside pelto) from its sources and object libraries.
function(pelto_add_plugin name)
    cmake_parse_arguments(ARG "" "" "SOURCES;OBJECTS;LIBS" ${ARGN})
    set(objects)
    foreach(lib ${ARG_OBJECTS})
        list(APPEND objects $<TARGET_OBJECTS:${lib}>)
    endforeach()
    add_library(${name} MODULE ${ARG_SOURCES} ${objects})
    # Objects only: the module's own sources need nothing generated.
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    # The client's headers and defines, without its archive: those symbols come from the program.
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:pelto_client,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:pelto_client,INTERFACE_COMPILE_DEFINITIONS>)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt5::Widgets Qt5::Network Qt5::Xml pelto_warnings)
    foreach(lib ${ARG_OBJECTS})
        add_dependencies(${name} ${lib})
    endforeach()
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
    # Building the program builds what it loads.
    add_dependencies(pelto ${name})
endfunction()

# pelto_link_pdf_engine(<target>): the PDF engine linked into a test or benchmark program, which then
# needs no plugin.
function(pelto_link_pdf_engine target)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:pelto_pdf_objects>)
    target_link_libraries(${target} PRIVATE PkgConfig::POPPLER)
endfunction()
