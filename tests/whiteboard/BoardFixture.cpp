/*
 * Sets up the surroundings of whiteboard tests: a class roster, the current role and user, message
 * channels bound to a class, and a window with a board showing a fake document. The fixed ids are
 * shared by the roster and by the message builder, which uses the teacher's id to mark the
 * sender's side. Two readers take such JSON messages apart again. BoardWindow keeps the window,
 * the engine and the file folder together for the boards it opens.
 */
#include "tests/whiteboard/BoardFixture.h"

#include "core/BuiltinSettings.h"
#include "session/StudentCurrentUser.h"
#include "session/StudentUserInfo.h"
#include "session/TeacherCurrentUser.h"
#include "session/TeacherUserInfo.h"
#include "tests/support/ClassRoster.h"
#include "tests/support/FakePdfEngine.h"
#include "whiteboard/MaterialDoc.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>
#include <QUuid>

namespace pelto::test {

const QString kClassId = QStringLiteral("880021");
const QString kTeacherUid = QStringLiteral("9001");
const QString kOwnUid = QStringLiteral("1001");
const QString kOtherUid = QStringLiteral("1002");
const QString kThirdUid = QStringLiteral("1003");
const QString kQuietUid = QStringLiteral("1004");

void fillRoster(UserList &roster, const QString &ownUid)
{
    fillClassRoster(roster, kTeacherUid, {kOwnUid, kOtherUid, kThirdUid, kQuietUid}, ownUid);
}

// The outbox gets functions, not values. With an empty sender the current user's id is looked up
// at each call, so a later useRole() takes effect; a given sender stays fixed. The ids are
// captured by copy and do not depend on the caller's strings.
ClassOutbox classOutbox(const QString &sender, const QString &classId)
{
    return ClassOutbox({[] { return SendAndReceiveMsg::instance(); }, [classId] { return classId; },
        [sender] { return sender.isEmpty() ? GlobalCurrentUser::uid() : sender; }});
}

std::unique_ptr<ClassInbox> classInbox(const QString &classId)
{
    return std::make_unique<ClassInbox>(
        ClassInbox::Source {[] { return SendAndReceiveMsg::instance(); }, [classId] { return classId; }});
}

void useRole(const QString &dir, bool student, const QString &uid)
{
    // Each role has its own file, so switching back and forth does not overwrite the other role's
    // settings.
    const QString path = dir + (student ? QStringLiteral("/student.ini") : QStringLiteral("/teacher.ini"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QStringLiteral("[EnvConfig]\nrole=%1\nenv=master\n")
                       .arg(student ? QStringLiteral("student") : QStringLiteral("teacher"))
                       .toUtf8());
        // Closed before the path is handed over, so that the text is on disk for whoever reads it.
        file.close();
    }
    setBuiltinSettingsFileForTesting(path);
    // Only the chosen role's user is set; the other role's user object keeps what it had.
    if (student) {
        StudentUserInfo info;
        info.id = uid;
        StudentCurrentUser::instance()->setUserInfo(info);
    } else {
        TeacherUserInfo info;
        info.id = uid;
        TeacherCurrentUser::instance()->setUserInfo(info);
    }
}

// Sender "9001" gives src 0, and any other id, such as "1002", gives 1. The sequence is always 1,
// so two messages with the same content differ only in their fresh uuid.
QString memberMessage(int type, const QString &sender, const QJsonObject &data)
{
    const QJsonObject o {{QStringLiteral("version"), 3}, {QStringLiteral("sequence"), 1},
        {QStringLiteral("type"), type}, {QStringLiteral("src"), sender == kTeacherUid ? 0 : 1},
        {QStringLiteral("sender"), sender},
        {QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
        {QStringLiteral("video_local_play_capability"), 1}, {QStringLiteral("data"), data}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON object yields an empty object, not an error.
QJsonObject envelopeOf(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// A whole stroke has its points directly in the data. Otherwise "objectdetail" is a string that
// itself contains JSON, so it is parsed a second time before element and ptArray are reached. A
// missing level gives an empty array.
QJsonArray strokePoints(const QJsonObject &data, bool whole)
{
    if (whole)
        return data.value(QLatin1String("ptArray")).toArray();
    return QJsonDocument::fromJson(data.value(QLatin1String("objectdetail")).toString().toUtf8())
        .object()
        .value(QLatin1String("element"))
        .toObject()
        .value(QLatin1String("ptArray"))
        .toArray();
}

BoardWindow::BoardWindow()
{
    m_window.resize(1000, 500);
}

BoardWindow::~BoardWindow() = default;

// The board becomes a child of the fixture's window and takes over the document, so the caller
// must not delete the returned pointer.
WidgetWhiteBoard *BoardWindow::open(int pages)
{
    return openWith(
        [](QWidget *parent, std::unique_ptr<MaterialDoc> document) {
            return new WidgetWhiteBoard(parent, false, std::move(document));
        },
        pages);
}

// Returns null if the window is not exposed, the file cannot be written or the board refuses it,
// so callers should check the result before use.
WidgetWhiteBoard *BoardWindow::openWith(const MakeBoard &make, int pages, const QSizeF &pageSize)
{
    m_engine = std::make_unique<FakePdfEngine>(QVector<QSizeF>(pages, pageSize));
    // The document receives a plain pointer while m_engine keeps ownership, so the engine has to
    // outlive the board's use of it.
    WidgetWhiteBoard *board = make(&m_window, std::make_unique<MaterialDoc>(m_engine.get(), &FakePdfEngine::keep));
    board->setGeometry(0, 0, 1000, 500);
    m_window.show();
    if (!QTest::qWaitForWindowExposed(&m_window))
        return nullptr;
    QFile file(m_dir.filePath(QStringLiteral("fake.pdf")));
    // The file holds just the 8 bytes of a PDF header; page count and sizes come from the fake
    // engine.
    if (!file.open(QIODevice::WriteOnly) || file.write("%PDF-1.4") != 8)
        return nullptr;
    // Flushes the header to disk before the board opens the file by name.
    file.close();
    return board->openMaterialFile(file.fileName()) ? board : nullptr;
}

} // namespace pelto::test
