# The project's own media, made by ffmpeg at build time (scripts/make-media.sh).
find_program(PELTO_FFMPEG ffmpeg)
if(NOT PELTO_FFMPEG)
    message(FATAL_ERROR "ffmpeg not found (Debian package ffmpeg; scripts/install-deps.sh installs it)")
endif()

# pelto_generate_media(<target> <folder> <seconds>): tone-video.mp4, silent-video.mp4, tone.mp3, tone.wav.
function(pelto_generate_media target folder seconds)
    set(files ${folder}/tone-video.mp4 ${folder}/silent-video.mp4 ${folder}/tone.mp3 ${folder}/tone.wav)
    add_custom_command(OUTPUT ${files}
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-media.sh ${PELTO_FFMPEG} ${folder} ${seconds}
        DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-media.sh
        COMMENT "Making ${seconds} s media in ${folder}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${files})
endfunction()

# pelto_generate_test_sounds(<target> <folder>): the device check's studentPlayerTest.mp3 and
# teacherPlayerTest.mp3.
function(pelto_generate_test_sounds target folder)
    set(files ${folder}/studentPlayerTest.mp3 ${folder}/teacherPlayerTest.mp3)
    add_custom_command(OUTPUT ${files}
        COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-test-sounds.sh ${PELTO_FFMPEG} ${folder}
        DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-test-sounds.sh
        COMMENT "Making the speaker-test sounds in ${folder}"
        VERBATIM)
    add_custom_target(${target} ALL DEPENDS ${files})
endfunction()
