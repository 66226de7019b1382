# The install layout a user's machine has, made by `cmake --install <build> --prefix <root>`:
#   <root>/Kestrane                 the launcher (the teacher build installs it as Tolvarin too)
#   <root>/config/                  LaunchConfig.ini and VersionsConfig.ini, written by pelto
#   <root>/<version>/               pelto, its plugins, Wardeno, the string table, the award pictures
#                                   and the class-cancelled sound (resources/), the effect sounds
#                                   (audioTest/), the preview program (H5/) and the deploy.s marker
# The marker is removed first and written last, so an interrupted install is never started.
# Install rules run in the order they are declared here (CMP0082).
set(PELTO_VERSION_DIR ${PELTO_APP_VERSION})

install(CODE "
    set(pelto_version_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PELTO_VERSION_DIR}\")
    file(REMOVE \"\${pelto_version_dir}/deploy.s\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/config\")
")
install(TARGETS pelto Wardeno RUNTIME DESTINATION ${PELTO_VERSION_DIR})
if(PELTO_SHARED_CLIENT)
    # A test build's client library, beside the program that finds it there.
    install(TARGETS pelto_client LIBRARY DESTINATION ${PELTO_VERSION_DIR})
    set_target_properties(pelto PROPERTIES INSTALL_RPATH "\$ORIGIN")
endif()
# The plugins pelto loads on demand, beside it.
install(TARGETS pelto_webengine pelto_livemedia pelto_pdf pelto_multimedia LIBRARY DESTINATION ${PELTO_VERSION_DIR})
# The stand-in preview program, where the lesson cards look for it.
install(TARGETS peltoPreview RUNTIME DESTINATION ${PELTO_VERSION_DIR}/H5)
install(FILES ${CMAKE_SOURCE_DIR}/resources/language/languagesdoc.xml DESTINATION ${PELTO_VERSION_DIR}/language)
install(FILES ${PELTO_PROGRAM_PICTURES} DESTINATION ${PELTO_VERSION_DIR}/resources)
install(FILES ${PELTO_PROGRAM_GIFTS} DESTINATION ${PELTO_VERSION_DIR}/resources/gift)
install(FILES ${PELTO_PLAYER_FILES} DESTINATION ${PELTO_VERSION_DIR}/animation/dist)
install(FILES ${PELTO_EFFECT_SOUNDS} DESTINATION ${PELTO_VERSION_DIR}/audioTest)
install(FILES ${CMAKE_SOURCE_DIR}/resources/kickoutclass.wav ${PELTO_PROGRAM_SOUNDS}
    DESTINATION ${PELTO_VERSION_DIR}/resources)
install(FILES ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/audioTest/studentPlayerTest.mp3
    ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/audioTest/teacherPlayerTest.mp3 DESTINATION ${PELTO_VERSION_DIR}/audioTest)
install(TARGETS Kestrane RUNTIME DESTINATION .)
if(PELTO_ROLE STREQUAL "teacher")
    # The teacher role's shut-down starts the launcher under this name.
    install(PROGRAMS $<TARGET_FILE:Kestrane> DESTINATION . RENAME Tolvarin)
endif()
install(CODE "
    file(TOUCH \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${PELTO_VERSION_DIR}/deploy.s\")
")
