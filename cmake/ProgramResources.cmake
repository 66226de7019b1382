# Files beside the program: the award and effect pictures under "resources" (drawn by
# tools/awardpictures, committed in resources/program) and the effect sounds under "audioTest"
# and the class-cancelled and parent-check sounds under "resources" (made by ffmpeg at build time, scripts/make-sounds.sh). The install rules are in InstallLayout.cmake.
file(GLOB PELTO_PROGRAM_PICTURES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/program/*.png)
set(pelto_program_outputs)
foreach(picture ${PELTO_PROGRAM_PICTURES})
    get_filename_component(name ${picture} NAME)
    set(copy ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/resources/${name})
    add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${picture} ${copy}
        DEPENDS ${picture}
        VERBATIM)
    list(APPEND pelto_program_outputs ${copy})
endforeach()

# The project's own gifts, in the "gift" folder of the resources.
file(GLOB PELTO_PROGRAM_GIFTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/program/gift/*.png)
foreach(picture ${PELTO_PROGRAM_GIFTS})
    get_filename_component(name ${picture} NAME)
    set(copy ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/resources/gift/${name})
    add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${picture} ${copy}
        DEPENDS ${picture}
        VERBATIM)
    list(APPEND pelto_program_outputs ${copy})
endforeach()

# The project's H5 lesson player, in "animation/dist"; the class join copies it into the data folder.
set(PELTO_PLAYER_FILES ${CMAKE_SOURCE_DIR}/resources/animation/dist/index.html
    ${CMAKE_SOURCE_DIR}/resources/animation/dist/app.js)
foreach(file ${PELTO_PLAYER_FILES})
    get_filename_component(name ${file} NAME)
    set(copy ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/animation/dist/${name})
    add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${copy}
        DEPENDS ${file}
        VERBATIM)
    list(APPEND pelto_program_outputs ${copy})
endforeach()

set(PELTO_EFFECT_SOUNDS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/audioTest/praiseSoundEffect.mp3)
set(PELTO_PROGRAM_SOUNDS ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/resources/classcancel.mp3
    ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/resources/helpdeskLock.mp3)
add_custom_command(OUTPUT ${PELTO_EFFECT_SOUNDS} ${PELTO_PROGRAM_SOUNDS}
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-sounds.sh ${PELTO_FFMPEG} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/audioTest
        ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/resources
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-sounds.sh
    COMMENT "Making the effect sounds"
    VERBATIM)
add_custom_target(pelto_program_resources ALL DEPENDS ${pelto_program_outputs} ${PELTO_EFFECT_SOUNDS}
    ${PELTO_PROGRAM_SOUNDS})
