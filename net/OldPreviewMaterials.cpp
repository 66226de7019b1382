/*
 * Turns the JSON answer about old preview materials into an OldPreviewMaterials record. The parse
 * function checks the text, reads the response head and passes the "data" value on, from which the
 * goal fields, plain texts and two lists are filled. Absent parts are skipped, so a record that is
 * reused keeps its earlier values there.
 */
#include "net/OldPreviewMaterials.h"

#include "core/RecordReaders.h"

namespace {

// A stepping stone only: the list reader fills records, while callers want plain strings, so
// fromJsonVoiceList copies the texts out afterwards.
struct VoiceEntry
{
    QString voice;
};

void fromJsonVoiceEntry(const QJsonValue &value, VoiceEntry &entry)
{
    RecordReader in(value, QStringLiteral("voice"));
    in.read("voice", entry.voice);
}

void fromJsonOldPreviewVideo(const QJsonValue &value, OldPreviewVideo &video)
{
    RecordReader in(value, QStringLiteral("OldPreviewVideo"));
    in.read("video", video.video);
    in.read("pic", video.pic);
}

} // namespace

void fromJsonVoiceList(const QJsonValue &value, QVector<QString> &list)
{
    QVector<VoiceEntry> entries;
    RecordReaders::readRecordList(value, entries, fromJsonVoiceEntry, QStringLiteral("OldPreviewMaterials.voices"));
    // An absent value leaves the caller's list alone; anything else replaces its content, even
    // with no entries.
    if (value.isUndefined())
        return;
    list.clear();
    list.reserve(entries.size());
    for (const VoiceEntry &entry : qAsConst(entries))
        list.append(entry.voice);
}

void fromJsonOldPreviewVideoList(const QJsonValue &value, QVector<OldPreviewVideo> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonOldPreviewVideo, QStringLiteral("OldPreviewMaterials.videos"));
}

void fromJsonOldPreviewMaterials(const QJsonValue &data, OldPreviewMaterials &record)
{
    if (data.isUndefined())
        return;
    RecordReader in(data, QStringLiteral("OldPreviewMaterials.data"));
    const QJsonValue goal = in.take("preview_goal");
    // Without "preview_goal" the fields mid, vocabulary, sentence and tips stay as they were.
    if (!goal.isUndefined()) {
        RecordReader goals(goal, in.fieldPath("preview_goal"));
        goals.read("mid", record.mid);
        goals.readTexts("vocabulary", record.vocabulary);
        goals.readTexts("sentence", record.sentence);
        goals.readTexts("tips", record.tips);
    }
    in.read("prev_mdl", record.prev_mdl);
    in.read("prev_bdl", record.prev_bdl);
    in.read("mainurl", record.mainurl);
    in.read("backurl", record.backurl);
    fromJsonVoiceList(in.take("voices"), record.voices);
    fromJsonOldPreviewVideoList(in.take("videos"), record.videos);
}

bool parseOldPreviewMaterialsResponse(const QString &text, OldPreviewMaterials &record)
{
    QJsonObject object;
    if (!RecordReaders::parseResponseObject(text, object))
        return false;
    RecordReader in(object, QStringLiteral("OldPreviewMaterials"));
    in.readResponseHead(record);
    fromJsonOldPreviewMaterials(in.take("data"), record);
    return true;
}
