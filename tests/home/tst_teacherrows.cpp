// The teacher schedule rows and student cards: type letters, the row look, the clock and date texts
// under pinned time zones, empty rows, gender pictures, wishes and avatars.
#include "home/ClassListItem.h"
#include "home/ClassTimeItem.h"
#include "home/StudentsInfoItem.h"
#include "net/HttpMgr.h"
#include "net/TeacherRecords.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QtTest>

using pelto::test::ScopedTimeZone;
using pelto::test::TestDevConfig;

namespace {

// Builds the smallest class record the row tests need, so each test names just the fields it
// varies. With the defaults the class is not public and has a zero free_try, which
// typeLetter_data() expects to show as "R". The default begin is 2026-01-07 02:40 UTC, the same
// instant as the morning case in clockAndDate_data().
TeacherClassDetail detail(const QString &status, const QString &pubClsId = QStringLiteral("0"),
    const QString &freeTry = QStringLiteral("0"), qint64 begin = 1767753600)
{
    TeacherClassDetail d;
    d.class_id = QStringLiteral("1001");
    d.status = status;
    d.pub_cls_id = pubClsId;
    d.free_try = freeTry;
    d.begin_time = QString::number(begin);
    d.material.level = QStringLiteral("3");
    return d;
}

// Gives the full style sheet text expected on a picture label. The tests compare it as a whole
// string, so even an added semicolon or space in a widget's sheet would fail them.
QString icon(const char *picture)
{
    return QStringLiteral("background-image: url(:/image/class/%1)").arg(QLatin1String(picture));
}

// Finds a descendant widget by object name, at any depth. A missing name ends the whole test run
// through qFatal, because QVERIFY works by a plain return and cannot be used in a function that
// returns a value. Callers can therefore use the result without a null check.
template<typename T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so it is filled before saving to make the picture
    // the same on each run.
    image.fill(Qt::red);
    QByteArray bytes;
    // The buffer writes straight into bytes, which must outlive it, and it has to be open for
    // writing before save() is called.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// QtTest runs the private slots in the order they are declared, and calls a slot once per row of
// the slot with the same name plus "_data". Renaming one of such a pair without the other breaks
// that link. Each test builds its own widgets, so no row or card state carries over between cases.
class TestTeacherRows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void typeLetter_data();
    void typeLetter();
    void rowLook_data();
    void rowLook();
    void selectedIconIgnoresStatus_data();
    void selectedIconIgnoresStatus();
    void emptyRow();
    void clockAndDate_data();
    void clockAndDate();
    void genderPictures_data();
    void genderPictures();
    void wishes();
    void avatar();
};

void TestTeacherRows::initTestCase()
{
    // Fixes the default locale, so text formatted through it does not depend on the machine
    // running the tests. This must come before the widgets are made, since a QLocale takes the
    // default at the time it is constructed.
    QLocale::setDefault(QLocale::c());
    pelto::test::trustTestCa();
}

// Two inputs decide the letter. A non-zero public id wins over free_try: 12 gives "P" even with
// free_try 1, which would otherwise give "F". With a public id of 0, free_try picks the letter,
// and an unknown value leaves it empty.
void TestTeacherRows::typeLetter_data()
{
    QTest::addColumn<QString>("pubClsId");
    QTest::addColumn<QString>("freeTry");
    QTest::addColumn<QString>("letter");
    for (const char *freeTry : {"0", "1", "100", "7", ""})
        QTest::addRow("public 12, free_try '%s'", freeTry) << "12" << freeTry << "P";
    QTest::newRow("0 + 0") << "0"
                           << "0"
                           << "R";
    QTest::newRow("0 + 1") << "0"
                           << "1"
                           << "F";
    QTest::newRow("0 + 2") << "0"
                           << "2"
                           << "E";
    QTest::newRow("0 + 3") << "0"
                           << "3"
                           << "P";
    QTest::newRow("0 + 100") << "0"
                             << "100"
                             << "T";
    QTest::newRow("0 + 7") << "0"
                           << "7"
                           << "";
    QTest::newRow("0 + not a number") << "0"
                                      << "x"
                                      << "";
    // An empty or non-numeric public id behaves like 0, so free_try still decides: 1 gives "F"
    // here, and 2 gives "E" in the next case.
    QTest::newRow("public id empty") << ""
                                     << "1"
                                     << "F";
    QTest::newRow("public id not a number") << "abc"
                                            << "2"
                                            << "E";
}

void TestTeacherRows::typeLetter()
{
    QFETCH(QString, pubClsId);
    QFETCH(QString, freeTry);
    QFETCH(QString, letter);
    ClassListItem row;
    row.setClassInfo(detail(QStringLiteral("1"), pubClsId, freeTry));
    QCOMPARE(child<QLabel>(&row, "labelClassState")->text(), letter);
    QCOMPARE(child<QLabel>(&row, "labelLevel")->text(), QStringLiteral("3"));
    QCOMPARE(row.classId(), QStringLiteral("1001"));
}

// Status picks the text colour and one of two icon pairs, and readiness picks the icon within the
// pair. 1, 2 and -1 look active; 0, 3, 4 and text that is not a number look over. For example, "3"
// without material gives the grey colour with material_download_overdue.png.
void TestTeacherRows::rowLook_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("rowSheet");
    QTest::addColumn<QString>("iconSheet");
    const QString active = QStringLiteral("color:#525252;");
    const QString over = QStringLiteral("color:#ABAAA9;");
    QTest::newRow("1 ready") << "1" << true << active << icon("material_ready.png");
    QTest::newRow("1 missing") << "1" << false << active << icon("material_need_download.png");
    QTest::newRow("2 ready") << "2" << true << active << icon("material_ready.png");
    QTest::newRow("2 missing") << "2" << false << active << icon("material_need_download.png");
    QTest::newRow("negative counts as active") << "-1" << false << active << icon("material_need_download.png");
    QTest::newRow("0 ready") << "0" << true << over << icon("material_ready_overdue.png");
    QTest::newRow("0 missing") << "0" << false << over << icon("material_download_overdue.png");
    QTest::newRow("3 ready") << "3" << true << over << icon("material_ready_overdue.png");
    QTest::newRow("3 missing") << "3" << false << over << icon("material_download_overdue.png");
    QTest::newRow("4 missing") << "4" << false << over << icon("material_download_overdue.png");
    QTest::newRow("not a number") << "x" << true << over << icon("material_ready_overdue.png");
}

void TestTeacherRows::rowLook()
{
    QFETCH(QString, status);
    QFETCH(bool, ready);
    QFETCH(QString, rowSheet);
    QFETCH(QString, iconSheet);
    ClassListItem row;
    row.setClassInfo(detail(status));
    // The icon depends on both status and readiness, so it is checked only after both have been
    // set.
    row.setMaterialReady(ready);
    QCOMPARE(row.styleSheet(), rowSheet);
    QCOMPARE(child<QLabel>(&row, "labelMaterial")->styleSheet(), iconSheet);
    // Selecting and leaving the row again comes back to the same look.
    row.setSelected(true);
    row.setSelected(false);
    QCOMPARE(row.styleSheet(), rowSheet);
    QCOMPARE(child<QLabel>(&row, "labelMaterial")->styleSheet(), iconSheet);
}

void TestTeacherRows::selectedIconIgnoresStatus_data()
{
    QTest::addColumn<QString>("status");
    for (const char *status : {"0", "1", "2", "3", "4"})
        QTest::newRow(status) << status;
}

// While a row is selected, readiness alone picks its icon, which is why the data has just a status
// column and both readiness values are looped over here.
void TestTeacherRows::selectedIconIgnoresStatus()
{
    QFETCH(QString, status);
    for (const bool ready : {true, false}) {
        // A new row for each pass keeps the selection made in the first pass out of the second.
        ClassListItem row;
        row.setClassInfo(detail(status));
        row.setMaterialReady(ready);
        // Taken before selecting, to show that selection changes the icon but leaves the row's own
        // sheet alone.
        const QString rowSheet = row.styleSheet();
        row.setSelected(true);
        QCOMPARE(child<QLabel>(&row, "labelMaterial")->styleSheet(),
            icon(ready ? "material_ready_select.png" : "mater_download_select.png"));
        QCOMPARE(row.styleSheet(), rowSheet);
    }
}

void TestTeacherRows::emptyRow()
{
    ClassListItem row;
    row.setEmptyRow();
    // The widgets are never shown, so isVisible() would be false for all of them.
    // isVisibleTo(&row) tells whether the child would appear if the row were shown.
    QVERIFY(child<QLabel>(&row, "labelEmtey")->isVisibleTo(&row));
    // Looked up as QWidget, the common base, so the loop does not depend on the exact class of
    // each child.
    for (const char *name : {"labelTime", "labelLevel", "widgetMaterial", "labelClassState"})
        QVERIFY2(!child<QWidget>(&row, name)->isVisibleTo(&row), name);
    QVERIFY(row.classId().isEmpty());
    // A class row hides the dash.
    ClassListItem classRow;
    classRow.setClassInfo(detail(QStringLiteral("1")));
    QVERIFY(!child<QLabel>(&classRow, "labelEmtey")->isVisibleTo(&classRow));
}

void TestTeacherRows::clockAndDate_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<qint64>("begin");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("date");
    // Both instants are built in UTC, so they do not move with the machine's zone. Shanghai is
    // eight hours ahead: 02:40 becomes 10:40 on the same day, while 23:05 becomes 07:05 on the
    // next, which moves the date from 07/01/2026 to 08/01/2026.
    const qint64 morning = QDateTime(QDate(2026, 1, 7), QTime(2, 40), Qt::UTC).toSecsSinceEpoch();
    const qint64 lateEvening = QDateTime(QDate(2026, 1, 7), QTime(23, 5), Qt::UTC).toSecsSinceEpoch();
    // The zone is wrapped in QByteArray because a bare literal would be stored as a QString and
    // not match the column type.
    QTest::newRow("UTC, 02:40") << QByteArray("UTC") << morning << "02:40"
                                << "07/01/2026";
    QTest::newRow("Shanghai, same instant") << QByteArray("Asia/Shanghai") << morning << "10:40"
                                            << "07/01/2026";
    QTest::newRow("UTC, 23:05") << QByteArray("UTC") << lateEvening << "23:05"
                                << "07/01/2026";
    QTest::newRow("Shanghai, past midnight") << QByteArray("Asia/Shanghai") << lateEvening << "07:05"
                                             << "08/01/2026";
}

void TestTeacherRows::clockAndDate()
{
    QFETCH(QByteArray, zone);
    QFETCH(qint64, begin);
    QFETCH(QString, clock);
    QFETCH(QString, date);
    // Kept as a named object so that it lives to the end of the test; an unnamed temporary would
    // be destroyed before the row and header format their texts.
    ScopedTimeZone pinned(zone);
    ClassListItem row;
    row.setClassInfo(detail(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), begin));
    QCOMPARE(child<QLabel>(&row, "labelTime")->text(), clock);
    // QCOMPARE needs the same type on both sides, hence the cast. Both test instants fit in a
    // 32-bit int.
    QCOMPARE(row.beginTime(), int(begin));
    ClassTimeItem header;
    header.setDate(int(begin));
    QCOMPARE(child<QLabel>(&header, "labelTime")->text(), date);
}

// Only a value that reads as the number 1, surrounding spaces allowed, gives the boy pictures.
// Everything else, including empty text and the word "boy", falls back to the girl pictures.
void TestTeacherRows::genderPictures_data()
{
    QTest::addColumn<QString>("gender");
    QTest::addColumn<bool>("boy");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("1 with spaces") << " 1 " << true;
    QTest::newRow("2") << "2" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("not a number") << "boy" << false;
}

void TestTeacherRows::genderPictures()
{
    QFETCH(QString, gender);
    QFETCH(bool, boy);
    TeacherStudentInfo student;
    student.id = QStringLiteral("20001");
    student.nickname = QStringLiteral("Mia");
    student.age = QStringLiteral("7");
    student.gender = gender;
    StudentsInfoItem card;
    card.setStudentInfo(student);
    // The large head picture and the small gender icon are separate labels and must agree.
    QCOMPARE(child<QLabel>(&card, "labelStudentHead")->styleSheet(), boy ? icon("boy.png") : icon("girl.png"));
    QCOMPARE(child<QLabel>(&card, "label_gender")->styleSheet(), boy ? icon("icon_boy.png") : icon("icon_girl.png"));
    QCOMPARE(child<QLabel>(&card, "labelStudentName")->text(), QStringLiteral("Mia"));
    QCOMPARE(child<QLabel>(&card, "labelUid")->text(), QStringLiteral("20001"));
    QCOMPARE(child<QLabel>(&card, "labelAgeNum")->text(), QStringLiteral("7"));
}

void TestTeacherRows::wishes()
{
    const char *const labels[] = {"label_demondsone", "label_demondstwo", "label_demondsthree"};
    StudentsInfoItem fresh;
    // A card that was never given wishes already hides both the list and its heading.
    QVERIFY(!child<QWidget>(&fresh, "scrollArea")->isVisibleTo(&fresh));
    QVERIFY(!child<QWidget>(&fresh, "labelPersonalPerference")->isVisibleTo(&fresh));

    StudentsInfoItem five;
    const QStringList wishes {QStringLiteral("<b>Speak slowly</b>"), QStringLiteral("Pictures"),
        QStringLiteral("Songs"), QStringLiteral("Fourth"), QStringLiteral("Fifth")};
    five.setProposals(wishes);
    QVERIFY(child<QWidget>(&five, "scrollArea")->isVisibleTo(&five));
    QVERIFY(child<QWidget>(&five, "labelPersonalPerference")->isVisibleTo(&five));
    for (int i = 0; i < 3; ++i) {
        auto *label = child<QLabel>(&five, labels[i]);
        QVERIFY(label->isVisibleTo(&five));
        QCOMPARE(label->text(), wishes.at(i));
        // A parent's text is shown as typed, never read as markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    // The card has three wish labels, so the fourth and fifth wishes are dropped. Searching every
    // label on the card also catches them turning up somewhere else.
    for (const QLabel *label : five.findChildren<QLabel *>())
        QVERIFY2(!wishes.mid(3).contains(label->text()), qPrintable(label->text()));

    StudentsInfoItem two;
    two.setProposals({QStringLiteral("One"), QStringLiteral("Two")});
    QVERIFY(child<QLabel>(&two, "label_demondstwo")->isVisibleTo(&two));
    QVERIFY(!child<QLabel>(&two, "label_demondsthree")->isVisibleTo(&two));

    StudentsInfoItem none;
    // A wish is set first so that hideProposals() has something to hide; on a fresh card the
    // checks below would pass without it.
    none.setProposals({QStringLiteral("One")});
    none.hideProposals();
    QVERIFY(!child<QWidget>(&none, "scrollArea")->isVisibleTo(&none));
    QVERIFY(!child<QWidget>(&none, "labelPersonalPerference")->isVisibleTo(&none));
}

void TestTeacherRows::avatar()
{
    LocalHttpServer server(pelto::test::serverCertificate(), pelto::test::serverKey());
    // The answer is registered before any card asks for the picture.
    server.reply(QStringLiteral("/avatars/ava.png"), HttpCannedAnswer(200, pngBytes()));
    // The configuration is pointed at the local server first, so that init() runs with that
    // address already in place.
    TestDevConfig::pointAt(server.baseUrl(), QStringLiteral("teacher"));
    HttpMgr::instance()->init();

    TeacherStudentInfo student;
    student.id = QStringLiteral("20003");
    // Gender 2 makes girl.png the starting picture, which both halves of the test compare against.
    student.gender = QStringLiteral("2");

    // A local path named by the server is not followed: the gender picture stays.
    student.avatar = QStringLiteral("/dev/zero");
    StudentsInfoItem local;
    local.setStudentInfo(student);
    QCOMPARE(child<QLabel>(&local, "labelStudentHead")->styleSheet(), icon("girl.png"));

    student.avatar = server.url(QStringLiteral("/avatars/ava.png"));
    StudentsInfoItem web;
    web.setStudentInfo(student);
    auto *head = child<QLabel>(&web, "labelStudentHead");
    // The picture arrives over the network, so this keeps the event loop running until the sheet
    // changes, for at most ten seconds. A plain check here would run before the reply could be
    // handled.
    QTRY_VERIFY_WITH_TIMEOUT(head->styleSheet() != icon("girl.png"), 10000);
    // The gender sheet has no QLabel selector, so finding one shows that a different kind of sheet
    // replaced it. The request count then shows that the picture was fetched exactly once.
    QVERIFY2(head->styleSheet().contains(QLatin1String("QLabel")), qPrintable(head->styleSheet()));
    QCOMPARE(server.requests(QStringLiteral("/avatars/ava.png")).size(), 1);
    TestDevConfig::reset();
}

// The moc output is included below because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same translation unit.
PELTO_QTEST_MAIN(TestTeacherRows)
#include "tst_teacherrows.moc"
