// Whole strokes read straight from their text against the JSON parser and the record rules: any text the reader
// takes must parse, and must give the same envelope and stroke the rules give.
#include "core/JsonText.h"
#include "protocol/StrokeMessageReader.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QJsonObject>

// Reads the input with the stroke reader and, when the reader takes it, reads the same text again
// through parseJsonText and the fromJson rules, then compares the two results field by field. The
// check runs one way: a text the reader refuses ends the run at once, even if the rules would have
// read it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (pelto::fuzz::initOnce(), true);
    Q_UNUSED(ready)

    const QString text = QString::fromUtf8(pelto::fuzz::bytesOf(data, size));
    ImMsgHeader header;
    DrawUnitEntity stroke;
    if (!StrokeMessageReader::read(text, header, stroke))
        return 0;

    QJsonParseError error;
    // The text goes back to UTF-8 from the QString, not from the raw input, so both readers work
    // on the same characters after fromUtf8 has replaced any malformed bytes.
    const QJsonObject object = parseJsonText(text.toUtf8(), &error).object();
    if (error.error != QJsonParseError::NoError)
        pelto::fuzz::fail("a text the stroke reader took does not parse");
    ImMsgHeader ruleHeader;
    DrawUnitEntity ruleStroke;
    ImMsgHeader::fromJson(object, ruleHeader);
    DrawUnitEntity::fromJson(object.value(QLatin1String("data")), ruleStroke);
    // Fields are compared by name here and below, so one added to either record goes unchecked
    // until it is listed.
    const bool sameHeader = header.version == ruleHeader.version && header.sequence == ruleHeader.sequence
        && header.type == ruleHeader.type && header.src == ruleHeader.src && header.sender == ruleHeader.sender
        && header.uuid == ruleHeader.uuid
        && header.video_local_play_capability == ruleHeader.video_local_play_capability;
    const bool sameStroke = stroke.classid == ruleStroke.classid && stroke.mtlid == ruleStroke.mtlid
        && stroke.page == ruleStroke.page && stroke.size == ruleStroke.size && stroke.color == ruleStroke.color
        && stroke.type == ruleStroke.type && stroke.ptArray == ruleStroke.ptArray && stroke.isFill == ruleStroke.isFill
        && stroke.author == ruleStroke.author && stroke.unit == ruleStroke.unit;
    if (!sameHeader)
        pelto::fuzz::fail("the stroke reader's envelope differs from the rules'");
    if (!sameStroke)
        pelto::fuzz::fail("the stroke reader's stroke differs from the rules'");
    return 0;
}
