# Included with PELTO_UNITY_BUILD (CI): the client library compiled a batch of sources at a time. A source
# whose file-local names clash with those of another source of its batch is compiled on its own: add it here.
set(pelto_unity_alone
    chat/WidgetHelpdeskTeacher.cpp
    classroom/ClassVideoSelection.cpp
    classroom/PrizeModelAnimation.cpp
    classroom/PrizeModelWidget.cpp
    classroom/PrizemodelwidgetStu.cpp
    classroom/TeacherClassWidget.cpp
    classroom/WidgetVideoItem.cpp
    home/ClassJoinService.cpp
    home/CourseRecordCardBase.cpp
    home/LessonCancelRequest.cpp
    home/NoviceGuidWidget.cpp
    home/StudentCompleteCoursItem.cpp
    home/StudentNotStartCourseItem.cpp
    login/WidgetRegisterThird.cpp
    media/PeltoVideoPlayer.cpp
    platform/media/MultimediaLibrary.cpp
    platform/os/ProcessTable.cpp
    rtc/AgoraAudioMixingHelper.cpp
    rtc/AgoraSDKEvents.cpp
    rtc/MicNoSoundDetector.cpp
    signal/TencentIMSdk.cpp
    upgrade/InstallRoot.cpp
    whiteboard/AnimationCoursewareView.cpp
    whiteboard/PdfMaterialLoader.cpp
)
foreach(source ${pelto_unity_alone})
    set_source_files_properties(${CMAKE_SOURCE_DIR}/${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
set_target_properties(pelto_shared pelto_client PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
