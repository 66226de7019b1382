/*
 * Fills the records from parsed JSON through RecordReader, first the response head and then the
 * fields nested under "data".
 */
#include "net/GetHomePageData.h"

#include "core/RecordReaders.h"

void fromJsonAssistModules(const QJsonValue &value, AssistModules &record)
{
    RecordReader in(value, QStringLiteral("AssistModules"));
    in.read("phonics", record.phonics);
    in.read("live", record.live);
    in.read("stories", record.stories);
    in.read("songs", record.songs);
    in.read("rear", record.rear);
}

void fromJsonGetHomePageData(const QJsonValue &value, GetHomePageData &record)
{
    RecordReader in(value, QStringLiteral("GetHomePageData"));
    in.readResponseHead(record);
    const QJsonValue data = in.take("data");
    // The head is already read here, so an answer without "data" still delivers its error code and
    // message, while the lessons and modules stay untouched.
    if (data.isUndefined())
        return;
    RecordReader body(data, in.fieldPath("data"));
    fromJsonBookedCourseDetailList(body.take("lessons"), record.lessons);
    fromJsonBookedCourseDetailList(body.take("test_lessons"), record.test_lessons);
    const QJsonValue modules = body.take("assist_modules");
    if (!modules.isUndefined())
        fromJsonAssistModules(modules, record.assist_modules);
}
