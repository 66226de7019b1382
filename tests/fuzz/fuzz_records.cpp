// A REST answer: the envelope and every record reader of the facades. The first byte picks the
// reader, the rest is the answer body as the server sent it.
#include "core/JsonText.h"
#include "net/AppConfigData.h"
#include "net/BaseEntity.h"
#include "net/BookedCourseDetail.h"
#include "net/ClassInfoEntity.h"
#include "net/MaterialRecords.h"
#include "net/TeacherRecords.h"
#include "session/LoginAnswer.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>
#include <vector>

namespace {

template<typename Record> std::function<void(const QString &)> reader(bool (*parse)(const QString &, Record &))
{
    return [parse](const QString &text) {
        Record record;
        parse(text, record);
        // A second read into a record that already holds a value must not fault either.
        parse(text, record);
    };
}

// The readers handed the answer the facade has already parsed.
template<typename Record> std::function<void(const QString &)> reader(void (*parse)(const QJsonValue &, Record &))
{
    return [parse](const QString &text) {
        // Parsed as the facade parses an answer, a text with a key twice refused.
        const QJsonDocument document = parseJsonText(text.toUtf8());
        Record record;
        if (document.isArray())
            parse(document.array(), record);
        else
            parse(document.object(), record);
    };
}

const std::vector<std::function<void(const QString &)>> &readers()
{
    static const std::vector<std::function<void(const QString &)>> all {
        reader<BaseEntity>(&parseBaseEntity),
        reader<AppConfigResponse>(&parseAppConfigResponse),
        reader<AgoraAudioConfig>(&parseAgoraAudioConfigResponse),
        reader<ClassMsgListResponse>(&parseClassMsgForStudentResponse),
        reader<ClassMsgListResponse>(&parseClassMsgForTeacherResponse),
        reader<HeartbeatIntervalEntity>(&parseHeartbeatIntervalResponse),
        reader<ClassListPageResponse>(&parseClassListPageResponse),
        reader<BookedCourseDetailsResponse>(&parseBookedCourseDetailsResponse),
        reader<BookedClassListResponse>(&parseBookedClassListResponse),
        reader<ClassInfoResponse>(&parseClassInfoResponse),
        reader<AgoraInfoResponse>(&parseAgoraInfoResponse),
        reader<ClassDurationEntity>(&parseClassDurationResponse),
        reader<WebUrlEntity>(&parseWebUrlResponse),
        reader<TeacherCourseListResponse>(&parseTeacherCourseListResponse),
        reader<CourseDetailsListResponse>(&parseCourseDetailsListResponse),
        reader<ChatPicEntity>(&parseChatPicResponse),
        reader<HelpdeskMsgPage>(&parseHelpdeskMsgListResponse),
        reader<LateCountDownConfig>(&parseLateCountDownResponse),
        reader<MicroClassInfoEntity>(&parseMicroClassInfoResponse),
        reader<ServerTimeEntity>(&parseServerTimeResponse),
        reader<LoginAnswer>(&parseLoginAnswer),
    };
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    pelto::fuzz::initOnce();
    if (size < 1)
        return 0;
    const auto &all = readers();
    const QString text = QString::fromUtf8(pelto::fuzz::bytesOf(data + 1, size - 1));
    all[data[0] % all.size()](text);
    return 0;
}
