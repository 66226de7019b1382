/*
 * Registers the response records with Qt's meta-type system, which queued connections need to copy
 * their arguments. The registered names must match the type names as spelt in the signal and slot
 * signatures.
 */
#include "net/RecordMetaTypes.h"

#include "net/BookedCourseDetail.h"
#include "net/ClassInfoEntity.h"
#include "net/MaterialRecords.h"
#include "net/RequestAudioInfos.h"

#include <QMetaType>
#include <QVector>

void registerRecordMetaTypes()
{
    qRegisterMetaType<BookedCourseDetail>("BookedCourseDetail");
    qRegisterMetaType<ClassInfoEntity>("ClassInfoEntity");
    qRegisterMetaType<VideoMaterial>("VideoMaterial");
    qRegisterMetaType<VoiceMaterial>("VoiceMaterial");
    qRegisterMetaType<DurationMap>("DurationMap");
    qRegisterMetaType<TeacherTips>("TeacherTips");
    qRegisterMetaType<QVector<TeacherTips>>("QVector<TeacherTips>");
}
