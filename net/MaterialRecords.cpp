/*
 * Copies the server's JSON into the teaching material records, key by key, through RecordReader.
 * The small element readers double as callbacks: the list functions and the two large material
 * readers pass them on, so a field added to one element reader reaches every list that uses it.
 * The answer parsers at the end add the response head and take their content from the "data"
 * object.
 */
#include "net/MaterialRecords.h"

#include "core/RecordReaders.h"
#include "net/DataKeyAnswer.h"

void fromJsonVoiceMaterial(const QJsonValue &value, VoiceMaterial &record)
{
    // The text given to the reader is the record's type name; the list functions pass the same
    // name followed by " list".
    RecordReader in(value, QStringLiteral("VoiceMaterial"));
    in.read("id", record.id);
    in.read("voice", record.voice);
    in.read("sort", record.sort);
    in.read("voice_md5", record.voice_md5);
    in.read("name", record.name);
}

void fromJsonVoiceMaterialList(const QJsonValue &value, QVector<VoiceMaterial> &list)
{
    // The shared list reader is given the element reader as a function, so its signature (a const
    // QJsonValue & and a record reference) has to stay the same for all element readers.
    RecordReaders::readRecordList(value, list, fromJsonVoiceMaterial, QStringLiteral("VoiceMaterial list"));
}

void fromJsonVideoMaterial(const QJsonValue &value, VideoMaterial &record)
{
    RecordReader in(value, QStringLiteral("VideoMaterial"));
    in.read("id", record.id);
    in.read("video", record.video);
    in.read("video_sm", record.video_sm);
    in.read("pic", record.pic);
    in.read("name", record.name);
    in.read("voice", record.voice);
}

void fromJsonVideoMaterialList(const QJsonValue &value, QVector<VideoMaterial> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonVideoMaterial, QStringLiteral("VideoMaterial list"));
}

void fromJsonTeacherTips(const QJsonValue &value, TeacherTips &record)
{
    RecordReader in(value, QStringLiteral("TeacherTips"));
    // The page number is an int in the record while the tips are plain strings, which is why they
    // go through readTexts and need no element reader.
    in.read("page_no", record.page_no);
    in.readTexts("tips", record.tips);
}

void fromJsonTeacherTipsList(const QJsonValue &value, QVector<TeacherTips> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonTeacherTips, QStringLiteral("TeacherTips list"));
}

void fromJsonAnimationCourse(const QJsonValue &value, AnimationCourse &record)
{
    // A material holds one such package, not a list, so this reader is passed to readRecord and
    // has no list function beside it.
    RecordReader in(value, QStringLiteral("AnimationCourse"));
    in.read("main_url", record.main_url);
    in.read("backup_url", record.backup_url);
    in.read("name", record.name);
    in.read("file_md5", record.file_md5);
}

void fromJsonPreviewVideo(const QJsonValue &value, PreviewVideo &record)
{
    RecordReader in(value, QStringLiteral("PreviewVideo"));
    in.read("name", record.name);
    in.read("video", record.video);
    in.read("pic", record.pic);
}

void fromJsonPreviewVideoList(const QJsonValue &value, QVector<PreviewVideo> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonPreviewVideo, QStringLiteral("PreviewVideo list"));
}

void fromJsonClassMaterial(const QJsonValue &value, ClassMaterial &record)
{
    // The keys repeat the member names letter for letter. They differ from those of CourseMaterial
    // even for like content, for example "mainurl" here and "mdl" there, so the two readers cannot
    // stand in for each other.
    RecordReader in(value, QStringLiteral("ClassMaterial"));
    in.read("mid", record.mid);
    in.read("pdf", record.pdf);
    in.read("md5", record.md5);
    in.read("pdf_tch", record.pdf_tch);
    in.read("tch_md5", record.tch_md5);
    in.read("pic", record.pic);
    in.read("mainurl", record.mainurl);
    in.read("backurl", record.backurl);
    in.read("tch_mainurl", record.tch_mainurl);
    in.read("tch_backurl", record.tch_backurl);
    in.readList("voices", record.voices, fromJsonVoiceMaterial);
    in.readList("videos", record.videos, fromJsonVideoMaterial);
    // The four tip lists share one element format and one reader; the key alone decides which list
    // is filled. A page's tips for the animation are therefore kept apart from its other tips,
    // even under the same page_no.
    in.readList("tch_tips", record.tch_tips, fromJsonTeacherTips);
    in.readList("tch_tips_animation", record.tch_tips_animation, fromJsonTeacherTips);
    in.readList("self_tips", record.self_tips, fromJsonTeacherTips);
    in.readList("self_tips_animation", record.self_tips_animation, fromJsonTeacherTips);
    in.readList("preview_videos", record.preview_videos, fromJsonPreviewVideo);
    in.readRecord("animation_course", record.animation_course, fromJsonAnimationCourse);
}

void fromJsonCourseMaterial(const QJsonValue &value, CourseMaterial &record)
{
    RecordReader in(value, QStringLiteral("CourseMaterial"));
    in.read("mid", record.mid);
    in.read("cname", record.cname);
    in.read("mname", record.mname);
    in.read("pic", record.pic);
    in.read("mdl", record.mdl);
    in.read("bdl", record.bdl);
    in.read("pdf_md5", record.pdf_md5);
    in.read("cover", record.cover);
    in.read("prev_mdl", record.prev_mdl);
    in.read("prev_bdl", record.prev_bdl);
    // From here on the nested parts use the same keys and element readers as ClassMaterial, so a
    // change to one of those readers affects both records.
    in.readList("voices", record.voices, fromJsonVoiceMaterial);
    in.readList("videos", record.videos, fromJsonVideoMaterial);
    in.readList("preview_videos", record.preview_videos, fromJsonPreviewVideo);
    in.readRecord("animation_course", record.animation_course, fromJsonAnimationCourse);
}

void fromJsonMicroClassVideo(const QJsonValue &value, MicroClassVideo &record)
{
    RecordReader in(value, QStringLiteral("MicroClassVideo"));
    in.read("poster", record.poster);
    in.read("source_url", record.source_url);
}

void fromJsonMicroClassVideoList(const QJsonValue &value, QVector<MicroClassVideo> &list)
{
    RecordReaders::readRecordList(value, list, fromJsonMicroClassVideo, QStringLiteral("MicroClassVideo list"));
}

void parseMicroClassInfoResponse(const QJsonValue &answer, MicroClassInfoEntity &record)
{
    RecordReader in(answer, QStringLiteral("MicroClassInfoEntity"));
    // The head is read from the top level of the answer, the rest from "data". With
    // {"errorCode":200,"data":{"title":"A"}} the title becomes "A"; a "title" beside "errorCode"
    // would not be looked at.
    in.readResponseHead(record);
    RecordReader data = in.nested("data");
    data.read("title", record.title);
    data.read("mid_name", record.mid_name);
    data.read("description", record.description);
    data.readList("video_list", record.video_list, fromJsonMicroClassVideo);
}

void parseChatPicResponse(const QJsonValue &answer, ChatPicEntity &record)
{
    RecordReader in(answer, QStringLiteral("ChatPicEntity"));
    in.readResponseHead(record);
    // The key and the address of the picture both lie inside "data", so they must be read through
    // the nested reader and not through the outer one.
    RecordReader data = in.nested("data");
    data.read("key", record.key);
    data.read("url", record.url);
}

bool parseWebUrlResponse(const QString &text, WebUrlEntity &record)
{
    // Unlike the two parsers above, this one starts from the raw text. The shared parser gets the
    // record for the head and record.url as the place for the one value named "url", and its
    // result is returned unchanged.
    return parseDataKeyResponse(text, record, QStringLiteral("WebUrlEntity"), "url", record.url);
}
