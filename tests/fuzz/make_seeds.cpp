// Writes the seed corpus of every fuzz target from the program's own packers and test answers:
// make_seeds <corpus folder> <folder of the REST answer fixtures>. Run again when a format changes.
#include "core/LocalCmdFrame.h"
#include "core/Singleton.h"
#include "protocol/ChatMessage.h"
#include "protocol/ClassCancelHint.h"
#include "protocol/ClassClickElement.h"
#include "protocol/ClassKickOut.h"
#include "protocol/ClassMaterialSwitch.h"
#include "protocol/ClassModelControl.h"
#include "protocol/DrawUnitData.h"
#include "protocol/EncourageMessage.h"
#include "protocol/EnlargeVideoPerson.h"
#include "protocol/ErasureData.h"
#include "protocol/FunctionControl.h"
#include "protocol/HelpdeskTeacherEntiry.h"
#include "protocol/HighlightPerson.h"
#include "protocol/ImageMessage.h"
#include "protocol/JoinChannelEntity.h"
#include "protocol/LeaveChannelEntity.h"
#include "protocol/MessageTypes.h"
#include "protocol/MsgPacker.h"
#include "protocol/PrizeModelAwardControl.h"
#include "protocol/ProtocolEnterOrLeaveClass.h"
#include "protocol/ProtocolSdkSwitchCmd.h"
#include "protocol/ProtocolSdkSwitchReply.h"
#include "protocol/ProtocolUserVideoMuted.h"
#include "protocol/ProtocolVideoControl.h"
#include "protocol/RefreshApp.h"
#include "protocol/RequestDeivceInfo.h"
#include "protocol/ResponseDeviceInfo.h"
#include "protocol/SendSysMsg.h"
#include "protocol/SetVideoProfileMsg.h"
#include "protocol/SharingDesktop.h"
#include "protocol/StrokeCodec.h"
#include "protocol/SwitchDevice.h"
#include "protocol/TextMessage.h"
#include "protocol/TurnToPageData.h"
#include "protocol/UndoDrawData.h"
#include "protocol/VistrelHelpdeskEntity.h"
#include "protocol/WBTextData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <minizip/zip.h>

namespace {

// Builds seed inputs from packed messages, literal answers and fixture files, and writes each into
// a folder under the corpus root named for its target. main sets this root once before any writer
// runs, since write() puts it in front of every path. Where a target takes its reader, file or
// topic length from a leading byte, the writer puts that byte first, so both sides must keep the
// same layout. The class messages serve two targets, bare for one and behind a topic for the
// other. An output that cannot be written or a fixture that cannot be opened ends the program with
// status 1.
QString s_root;

// A rerun overwrites seeds of the same name but deletes nothing, so a seed that is no longer
// produced stays in the corpus folder.
void write(const QString &target, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(s_root + QLatin1Char('/') + target);
    QFile file(s_root + QLatin1Char('/') + target + QLatin1Char('/') + name);
    // The write runs only if the file opened. A count other than the full size, -1 included, is
    // treated like a failed open, so a seed cut short does not pass unnoticed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// One message of every kind the dispatcher reads, from the teacher ("7") of the fuzzed class.
QList<QPair<QString, QString>> classMessages()
{
    MsgPacker packer;
    // The ids match what the arrival target sets up: class 880021 with members 7 and 42, where 42
    // is the user it runs as. Change them in both places, or the seeds no longer come from a
    // member of that class.
    const QString teacher = QStringLiteral("7");
    QList<QPair<QString, QString>> out;
    // The type is padded to three digits, so a type 7 called x would be named 007-x. Several seeds
    // share a type, such as undo and undoids, and only the name keeps the later one from
    // overwriting the earlier.
    const auto add = [&](const char *name, const auto &payload, int type) {
        out.append({QStringLiteral("%1-%2").arg(type, 3, 10, QLatin1Char('0')).arg(QLatin1String(name)),
            packer.packMsg(payload, type, teacher)});
    };
    add("text", TextMessage {"Ms Olsen", "880021", "Hello Mia"}, MessageType::Text);
    // A payload given as {} is packed with its default values, so such a seed shows the shape of
    // its type and not real content.
    add("picture", ImageMessage {}, MessageType::Picture);
    ChatMessage chat;
    chat.class_id = QStringLiteral("880021");
    chat.content_en = QStringLiteral("Well done");
    chat.to_user = QStringLiteral("42");
    chat.need_reply = 1;
    add("chat", chat, MessageType::Chat);
    add("enter", ProtocolEnterOrLeaveClass {}, MessageType::EnterClass);
    add("exit", ProtocolEnterOrLeaveClass {}, MessageType::ExitClass);
    add("join", JoinChannelEntity {}, MessageType::JoinChannel);
    add("userjoin", JoinChannelEntity {}, MessageType::UserJoin);
    add("leave", LeaveChannelEntity {}, MessageType::LeaveChannel);
    add("kickout", ClassKickOut {}, MessageType::KickOutClass);
    // In this older form the stroke is turned into JSON text first and travels as one string
    // inside DrawUnitData, so it is parsed apart from its envelope. The newdraw seeds carry the
    // stroke's fields directly.
    DrawObjectDetail detail;
    detail.version = DrawObjectDetail::kVersion;
    detail.element.page = 2;
    detail.element.type = 1;
    detail.element.size = 3;
    // This value is above 2147483647 and would not fit a signed 32-bit int; a double holds it
    // exactly.
    detail.element.color = 4278190335.0;
    detail.element.ptArray
        = {StrokeCodec::packPoint({10, 20}), StrokeCodec::packPoint({30, 40}), StrokeCodec::packPoint({50, 60})};
    add("draw", DrawUnitData {1, 2, "880021", "m7", detail.toJsonString()}, MessageType::WBDraw);
    add("page", TurnToPageData {"880021", "m7", 0, 4}, MessageType::WBPage);
    add("erase", ErasureData {}, MessageType::WBErasure);
    add("wbtext", WBTextData {"1", 1, 0, {}, "Sans", 9, "cat"}, MessageType::WBText);
    // The values are matched to members by position. A member inserted or moved in DrawUnitEntity
    // changes what they mean, and may still compile. Members left off the end take their defaults.
    add("newdraw",
        DrawUnitEntity {
            "880021", "m7", 1, 4, 4278190335.0, 1, {StrokeCodec::packPoint({1, 2}), StrokeCodec::packPoint({3, 4})}, 0},
        MessageType::WBDraw_New);
    add("undo", UndoDrawData {"880021", 2}, MessageType::WBUndo);
    // A board's ids and removals, and a catch-up's greeting and page manifest.
    add("undoids", UndoDrawData {"880021", 2, "1734489600123004+2,5"}, MessageType::WBUndo);
    // This and the next two seeds fill different trailing members of ErasureData: the ids go in
    // the fifth, the greeting and the manifest in the sixth. The {} entries only hold the places
    // between.
    add("eraseids", ErasureData {"880021", "m7", 1, {}, "42:1734489600123004+2;9001:17", {}}, MessageType::WBErasure);
    add("greeting", ErasureData {"880021", "m7", 0, {}, {}, "greet 1,3"}, MessageType::WBErasure);
    add("manifest", ErasureData {"880021", "m7", 1, {}, {}, "page held=42:1734489600123004+6,2;9001:17 removed=42:5+1"},
        MessageType::WBErasure);
    // The same stroke as newdraw with an id. The {} after the 0 skips one member so that the id
    // lands in the one behind it.
    add("newdrawid",
        DrawUnitEntity {"880021", "m7", 1, 4, 4278190335.0, 1,
            {StrokeCodec::packPoint({1, 2}), StrokeCodec::packPoint({3, 4})}, 0, {}, "1734489600123004"},
        MessageType::WBDraw_New);
    add("sharing", SharingDesktop {}, MessageType::ShareingDesktop);
    add("function", FunctionControl {}, MessageType::FunctionControl);
    add("encourage", EncourageMessage {}, MessageType::Encourage);
    add("highlight", HighlightPerson {}, MessageType::HighlightPerson);
    add("prize", PrizeModelAwardControl {}, MessageType::Prize);
    add("classmode", ClassModelControl {}, MessageType::ClassMode);
    add("enlarge", EnlargeVideoPerson {}, MessageType::EnlargeVideo);
    add("video", ProtocolVideoControl {}, MessageType::VideoControl);
    add("sysmsg", SendSysMsg {}, MessageType::SendSysMsg);
    add("refresh", RefreshApp {}, MessageType::RefreshApp);
    add("requestdevice", RequestDeivceInfo {}, MessageType::RequestDeivceInfo);
    add("responsedevice", ResponseDeviceInfo {}, MessageType::ResponseDeviceInfo);
    add("switchdevice", SwitchDevice {}, MessageType::SwitchDevice);
    add("videoprofile", SetVideoProfileMsg {}, MessageType::SetVideoProfile);
    add("helpdesk", HelpdeskTeacherEntiry {}, MessageType::HelpdeskTeacher);
    add("truant", ClassCancelHint {}, MessageType::TeacherTruant);
    add("vistrel", VistrelHelpdeskEntity {}, MessageType::Vistrel_Helpdesk);
    add("sdkswitch", ProtocolSdkSwitchCmd {}, MessageType::SdkSwitchCmd);
    add("sdkreply", ProtocolSdkSwitchReply {}, MessageType::SdkSwitchReply);
    add("muted", ProtocolUserVideoMuted {}, MessageType::UserVideoMuted);
    add("material", ClassMaterialSwitch {}, MessageType::SwitchMaterial);
    add("click", ClassClickElement {}, MessageType::WebPageTrigger);
    return out;
}

void writeDispatch()
{
    // The messages are packed anew on each call of classMessages(), so this set and the arrival
    // set come from separate packings.
    for (const auto &message : classMessages())
        write(QStringLiteral("dispatch"), message.first + QStringLiteral(".json"), message.second.toUtf8());
}

// The arrival target's layout: topic length byte, topic, payload.
void writeMqttArrival()
{
    const QByteArray topic = "class/880021";
    for (const auto &message : classMessages()) {
        // The arrival target takes the low seven bits as the topic's length and the high bit as a
        // request for a terminated topic, so the topic must stay under 128 bytes. Here the byte is
        // 12: the target passes the length explicitly, and the payload starts at offset 13.
        const QByteArray bytes = char(topic.size()) + topic + message.second.toUtf8();
        write(QStringLiteral("mqttarrival"), message.first + QStringLiteral(".bin"), bytes);
    }
}

void writeLocalFrames()
{
    // Numbers such as logSrc go in as text too, because the map holds strings only.
    StringMap upload;
    upload.insert(QStringLiteral("logDirPath"), QStringLiteral("/home/u/.local/share/pelto/log"));
    upload.insert(QStringLiteral("curLogFileName"), QStringLiteral("pelto_20261214.log"));
    upload.insert(QStringLiteral("curActionLogFileName"), QStringLiteral("action_20261214.log"));
    upload.insert(QStringLiteral("appVersion"), QStringLiteral("1.3.7.3"));
    upload.insert(QStringLiteral("possibleId"), QStringLiteral("20001"));
    upload.insert(QStringLiteral("uId"), QStringLiteral("20001"));
    upload.insert(QStringLiteral("baseUrl"), QStringLiteral("https://api.pelto.example"));
    upload.insert(QStringLiteral("logSrc"), QStringLiteral("12"));
    upload.insert(QStringLiteral("curDottingLogFileName"), QStringLiteral("dotting_20261214.log"));
    write(QStringLiteral("localframe"), QStringLiteral("upload.bin"),
        LocalCmdFrame::encode(LocalCmdFrame::kUploadLog, upload));
    StringMap name;
    name.insert(QStringLiteral("quilloraName"), QStringLiteral("pelto"));
    write(QStringLiteral("localframe"), QStringLiteral("processname.bin"),
        LocalCmdFrame::encode(LocalCmdFrame::kSetProcessName, name));
    // An empty payload, given as raw bytes and not as a map, covers a frame with nothing behind
    // its header.
    write(QStringLiteral("localframe"), QStringLiteral("empty.bin"), LocalCmdFrame::encode(7, QByteArray()));
}

// The record target's layout: reader index byte, answer text. Indexes follow the target's table.
void writeRecords(const QString &fixtures)
{
    // Stopping here matters because an unread fixture would otherwise give an empty body, and the
    // seed would hold nothing but its index byte.
    const auto fixture = [&](const char *name) {
        QFile file(fixtures + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "missing fixture %s\n", name);
            std::exit(1);
        }
        return file.readAll();
    };
    // The target calls entry data[0] % 21 of its table, so 0 to 20 select the entry at that
    // position; 5, for example, reaches the heartbeat interval reader. A reader inserted in the
    // middle of that table shifts those behind it, and these numbers must move too. Nothing
    // reports a mismatch: the answer would simply go to another reader.
    const QList<QPair<int, QByteArray>> answers {
        {0, R"({"errorCode":410,"errorMsg":"gone","data":null})"},
        {1,
            R"({"errorCode":200,"data":{"frozen_detect":"1","mic_no_sound_detect":{"should_detect":true},)"
            R"("disable_micphone_agc":{"sids":"7,8"},"https_download_pdf":{"tids":[2]}}})"},
        {2, R"({"errorCode":200,"data":{"enable_set_agora_audio_profile":1}})"},
        {3, R"({"errorCode":200,"data":{"class_msg_for_student":[{"content_cn":"一","content_en":"one"}]}})"},
        {4, R"({"errorCode":200,"data":{"class_msg_for_teacher":[{"content_en":"t"}]}})"},
        {5, R"({"errorCode":200,"data":{"heartbeat_interval":"15"}})"},
        {6,
            R"({"errorCode":200,"data":{"result":[{"id":"3"},{"id":"1"}],"total":3,"page":1,"page_size":10,)"
            R"("total_page":1}})"},
        {7, R"({"errorCode":200,"data":[{"date_time":1699977600,"class_num":"2"},{"class_num":1}]})"},
        {8, fixture("booked_lessons.json")},
        {9, fixture("classinfo.json")},
        {10,
            R"({"errorCode":200,"errorMsg":"","data":{"sig_key":"s","media_key":"m","record_key":"r",)"
            R"("rtm_token":"t","expired_time":"600"}})"},
        {11, R"({"errorCode":200,"data":{"real_begin_time":1700000060}})"},
        {12, R"({"errorCode":200,"errorMsg":"","data":{"url":"https://a.test/x"}})"},
        {13, fixture("teacher_schedule.json")},
        {14, fixture("teacher_course.json")},
        {15, R"({"errorCode":200,"data":{"url":"https://a.test/p.png"}})"},
        {16, R"({"errorCode":200,"data":{"data":[{"id":"1","std_id":9002,"describe":"no sound"},{"id":"2"}]}})"},
        {17, R"({"errorCode":200,"data":{"class_late_count_down":{"show":"1"}}})"},
        {18, R"({"errorCode":200,"data":{"id":"5","name":"micro"}})"},
        {19, R"({"errorCode":200,"errorMsg":"","data":{"client_local_ts":100.5,"server_local_ts":250}})"},
        {20, R"({"errorCode":200,"errorMsg":"","data":{"mqtt_list":["ssl://mqtt.pelto.example:8883"]}})"},
    };
    // Answer 5 becomes reader05.json, starting with the byte 5 and then the JSON text, so the file
    // as a whole is not JSON despite its suffix. The cast to char makes the index one raw byte and
    // not its digits; for index 0 that is a null byte, which QByteArray keeps.
    for (const auto &answer : answers)
        write(QStringLiteral("records"), QStringLiteral("reader%1.json").arg(answer.first, 2, 10, QLatin1Char('0')),
            char(answer.first) + answer.second);
}

void writeSettings()
{
    // The leading byte picks the file by its value modulo 4: 0 the store, 1 dev_config.ini, 2
    // debugConfig.ini, 3 the built-in file. The length 1 is needed for the null byte, since the
    // text alone would end there and give an empty array. The target would then take '[' (91) as
    // the picker, and 91 % 4 = 3 would send the store's content to the built-in reader. The login
    // value is JSON inside a quoted ini value, hence the doubled escaping.
    write(QStringLiteral("settings"), QStringLiteral("store.ini"),
        QByteArray("\x00", 1)
            + "[user]\npossible_id=20001\nlogin=\"{\\\"avatarUrl\\\":\\\"\\\",\\\"password\\\":\\\"\\\","
              "\\\"shouldAutoLogin\\\":1,\\\"shouldRememberPassword\\\":1,\\\"username\\\":\\\"mia\\\"}\"\n"
              "[device]\nfirst_use=false\n"
              "[helpdesk]\nlatest_msg_time=1700000000\n[coursematerial]\ncourse_overview=1\n"
              "[teacherenlargevdieo]\nteacher_first_enlarge_video10=@Variant(\\0\\0\\0\\x1\\x1)\n"
              "[General]\nkey9_mqtt_addr=ssl://mqtt.pelto.example:8883\n");
    // The picker byte stays in a literal of its own: written together with the text, \x01a would
    // be read as a single hex escape and swallow the first letter of api_server.
    write(QStringLiteral("settings"), QStringLiteral("dev_config.ini"),
        QByteArray("\x01", 1)
            + "api_server=https://127.0.0.1:8443\nmqtt=tcp://127.0.0.1:1883\nca_certificates=ca.pem\n");
    write(QStringLiteral("settings"), QStringLiteral("debugConfig.ini"),
        QByteArray("\x02", 1) + "[NetworkProxy]\nproxyType=3\nhostName=127.0.0.1\nport=8888\n");
    write(QStringLiteral("settings"), QStringLiteral("builtin.ini"),
        QByteArray("\x03", 1) + "[EnvConfig]\nrole=teacher\nenv=develop\n[App]\nversion=1.3.7.3\n[Log]\none_file=1\n");
}

// Small packages as the courseware server sends them: folders, files, one deflated, one stored.
QByteArray zipOf(const QList<QPair<QByteArray, QByteArray>> &entries, int method)
{
    // The folder is deleted when this object goes out of scope. The file below is declared later,
    // so it is closed first, and its bytes have been copied into the result by then.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path() + QStringLiteral("/p.zip"));
    zipFile zip = zipOpen(path.constData(), APPEND_STATUS_CREATE);
    for (const auto &entry : entries) {
        // With the info zeroed, the time of the run does not enter the archive.
        zip_fileinfo info {};
        // Method 0 stores the entry as it is, with level 0; any other method gets zlib's default
        // level. The null and 0 arguments leave out extra fields and the comment.
        zipOpenNewFileInZip(zip, entry.first.constData(), &info, nullptr, 0, nullptr, 0, nullptr, method,
            method ? Z_DEFAULT_COMPRESSION : 0);
        // For a folder entry such as dist/ this writes zero bytes; the slash at the end of its
        // name is what marks it as a folder.
        zipWriteInFileInZip(zip, entry.second.constData(), unsigned(entry.second.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory at the end of the archive, so the file must not be read
    // back before this call.
    zipClose(zip, nullptr);
    QFile file(QFile::decodeName(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void writeUnzip()
{
    // dist/ has an entry of its own, but dist/img/ does not: the unpacker learns of that folder
    // only from the path of cat.txt.
    const QList<QPair<QByteArray, QByteArray>> h5 {{"dist/", ""},
        {"dist/index.html", "<html><body><script src=\"app.js\"></script></body></html>"},
        {"dist/app.js", "window.addEventListener('load', function () {});"}, {"dist/img/cat.txt", "cat"}};
    write(QStringLiteral("unzip"), QStringLiteral("h5-deflated.zip"), zipOf(h5, Z_DEFLATED));
    write(QStringLiteral("unzip"), QStringLiteral("h5-stored.zip"), zipOf(h5, 0));
    // No entries at all: the archive consists of its end record alone.
    write(QStringLiteral("unzip"), QStringLiteral("empty.zip"), zipOf({}, Z_DEFLATED));
}

} // namespace

int main(int argc, char *argv[])
{
    // No start order here: the packers' services are made on first use.
    singleton::setOnMissing(singleton::OnMissing::CreateAgain);
    QCoreApplication app(argc, argv);
    // A wrong argument count returns 2 before anything is written, which tells it apart from the
    // status 1 of a failure during the run.
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds <corpus folder> <REST fixture folder>\n");
        return 2;
    }
    // This must come before the writers. With an empty root, write() would build paths such as
    // /dispatch, at the top of the file system.
    s_root = QString::fromLocal8Bit(argv[1]);
    writeDispatch();
    writeMqttArrival();
    writeLocalFrames();
    // This is the one writer that reads the fixture folder. If a fixture is missing, the seeds of
    // the three writers above are already in place, while those of the settings and unzip targets
    // are not written.
    writeRecords(QString::fromLocal8Bit(argv[2]));
    writeSettings();
    writeUnzip();
    return 0;
}
