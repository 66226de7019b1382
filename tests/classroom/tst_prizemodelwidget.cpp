// The teacher's award mode with the recording engine, a local API server and a captured channel: the award
// set, giving an award (presentation, roster, record, message, event), tiles still flying, gifts and their
// folder, the two-way selection, resizes, and the award record's retries and failures.
#include "classroom/ClassSession.h"
#include "classroom/ModelWidgetVideo.h"
#include "classroom/PrizeModelAnimation.h"
#include "classroom/PrizeModelWidget.h"
#include "classroom/StudentInfoWidget.h"
#include "classroom/WidgetMoreGifts.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/Paths.h"
#include "core/Singleton.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/NetWorkReplyHolder.h"
#include "protocol/ProtocolMetaTypes.h"
#include "protocol/dispatch/MsgTransports.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/TeacherCurrentUser.h"
#include "session/UserList.h"
#include "tests/classroom/ClassProbe.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/StyleSheetHelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using pelto::test::ActionEventLogFiles;
using pelto::test::FakeSdkEngine;
using pelto::test::FakeSdkScript;
using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

const QString kClassId = QStringLiteral("50055");
const QString kTeacher = QStringLiteral("t1");
const QString kRecordPath = QStringLiteral("/PTV1/Awards/saveAwardRecord");

// The channel messages the dispatcher sends, as their envelopes.
class ChannelTexts final : public MsgTransports
{
public:
    // The dispatcher takes ownership of the transport, so the list is shared: the test keeps its
    // own pointer and reads what was sent.
    explicit ChannelTexts(std::shared_ptr<QStringList> texts)
        : m_texts(std::move(texts))
    { }
    // Only channel messages over mqttSendChannelMsg() are recorded; the other routes are accepted
    // and dropped, so an award sent over one of them would be missing from sentAwards().
    void rtmSendChannelMessage(const QString &) override { }
    void rtmSendPeerMessage(const QString &, const QString &) override { }
    void imSendChannelMessage(const QString &, const QString &) override { }
    void imSendC2CMessage(const QString &, const QString &, int, const QString &) override { }
    int mqttSendChannelMsg(const QString &text) override
    {
        // Keeps the whole envelope, so that sentAwards() can sort by its type before it reads the
        // payload.
        m_texts->append(text);
        return 1;
    }
    int mqttSendPeerMsg(const QString &, const QString &) override { return 1; }
    int mqttSendServerMsg(const QString &) override { return 1; }
    int mqttSendRtcChangeMsg(const QString &) override { return 1; }

private:
    std::shared_ptr<QStringList> m_texts;
};

// The panel in a class without its container: the roster and class id are handed in.
class TeacherPanel : public PrizeModelWidget
{
public:
    using PrizeModelWidget::PrizeModelWidget;
    // Sets the roster and class id through the panel's own protected session member. enter() calls
    // it before enterMode(), so both are in place when the mode starts.
    void attach(UserList *users, const QString &classId)
    {
        m_session.setRoster(users);
        ClassProbe::state(m_session).classId = classId;
    }
    // The area whose widgets resizesKeepTheWidgetCountFlat() counts; it is found by object name,
    // so renaming it in the form makes this return null.
    QWidget *sceneArea() const { return findChild<QWidget *>(QStringLiteral("widget_4")); }
};

// Award version 3 is the default because awardSet() treats it as the current set: students made
// without a version get the trophy and the gift button.
Utility::UserInfo member(const QString &uid, int type, int awardVersion = 3)
{
    Utility::UserInfo info;
    info.uid = uid;
    info.name = uid.toUpper();
    info.type = type;
    info.inChannel = true;
    info.awardVersion = awardVersion;
    return info;
}

// Teacher t1, then the given students, all in the channel.
void fillRoster(UserList &users, const QStringList &students, const QVector<int> &versions = {})
{
    // The teacher must be appended first, since both the teacher's and the current user's index
    // are set to 0. Versions go to students by position and missing ones become 3: students a and
    // b with {2} give a version 2 and b version 3.
    users.clear();
    users.append(member(kTeacher, UserList::kTeacherType));
    users.setTeacherIdx(0);
    users.setCurUserIdx(0);
    for (int i = 0; i < students.size(); ++i)
        users.append(member(students.at(i), UserList::kStudentType, i < versions.size() ? versions.at(i) : 3));
}

// Text that is not a JSON object gives an empty object, so a broken envelope shows up as missing
// values in the comparison.
QJsonObject payloadOf(const QString &envelope)
{
    return QJsonDocument::fromJson(envelope.toUtf8()).object().value(QLatin1String("data")).toObject();
}

// The log holds an event's members without the outer braces, so they are added before parsing.
// Only events with id 267 are kept, in the order they were logged.
QList<QJsonObject> awardEvents(const ActionEventLogFiles &logs)
{
    QList<QJsonObject> events;
    for (const QString &body : logs.eventBodies()) {
        const QJsonObject event = QJsonDocument::fromJson(QStringLiteral("{%1}").arg(body).toUtf8()).object();
        if (event.value(QLatin1String("event_id")).toInt() == 267)
            events.append(event);
    }
    return events;
}

// Where a flight ends: the picture's last place.
QPoint flightEnd(PrizeModelAnimation *layer)
{
    // Returns (-1, -1) when there is no layer or its flight is gone, so it has to be asked before
    // the flight is landed.
    auto *flight = layer != nullptr ? layer->findChild<QPropertyAnimation *>() : nullptr;
    return flight != nullptr ? flight->endValue().toRect().topLeft() : QPoint(-1, -1);
}

QString lastAward(const UserList &users, const QString &uid)
{
    // Reads back through the roster, which shows that the award was stored there and not only
    // sent.
    Utility::UserInfo info;
    users.getUserByUid(uid, info);
    return info.lastAwardId;
}

} // namespace

// Each test builds its panel with enter() and then compares the same award in several places: the
// server's recorded request, the captured channel message, the event log, the roster and the layer
// over the tile. Flights do not end by themselves here, so a tile stays busy until the test lands
// it.
class TestPrizeModelWidget : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<LocalHttpServer> m_server;
    std::shared_ptr<FakeSdkScript> m_script;
    // Made anew in init() and shared with the installed ChannelTexts, so counts of sent awards
    // start at zero in every test.
    std::shared_ptr<QStringList> m_sent;
    // Session and panel hold a pointer to this roster, so it is declared before them and destroyed
    // after them.
    UserList m_users;
    // The class the panel's awards go to; it outlives the panel.
    std::unique_ptr<ClassSession> m_session;
    std::unique_ptr<TeacherPanel> m_panel;

    // May be called again within a test. The old panel goes before its session is replaced, since
    // it refers to that session, and the roster is filled before either new object reads it.
    TeacherPanel *enter(const QStringList &students, const QVector<int> &versions = {})
    {
        fillRoster(m_users, students, versions);
        m_panel.reset();
        m_session = std::make_unique<ClassSession>(ClassRole::Teacher, ClassServices::program());
        m_session->setRoster(&m_users);
        // The session gets the class id directly, as no class is really joined; the award record,
        // the message and the event all carry this id.
        ClassProbe::state(*m_session).classId = kClassId;
        m_panel = std::make_unique<TeacherPanel>(*m_session);
        m_panel->attach(&m_users, kClassId);
        // No tile list is passed: the panel is used here without the class window that would own
        // one.
        m_panel->enterMode(nullptr);
        m_panel->resize(1100, 700);
        m_panel->show();
        return m_panel.get();
    }
    QPushButton *button(const char *name) const { return m_panel->findChild<QPushButton *>(QLatin1String(name)); }
    QListWidget *ranking() const { return m_panel->findChild<QListWidget *>(QStringLiteral("listWidget")); }
    // Picks the award messages by their envelope type, 405, so other messages the panel sends do
    // not disturb the counts.
    QList<QJsonObject> sentAwards() const
    {
        QList<QJsonObject> awards;
        for (const QString &text : *m_sent) {
            if (QJsonDocument::fromJson(text.toUtf8()).object().value(QLatin1String("type")).toInt() == 405)
                awards.append(payloadOf(text));
        }
        return awards;
    }
    // Sends the signal of a click on the row with the tile's index. It really toggles: everyone
    // starts selected, so the first call deselects and a second one would select again.
    void deselect(int tileIndex) { emit ranking()->itemClicked(ranking()->item(tileIndex)); }
    // Ends every running flight, as the end of its 2.5 s does.
    void landAll()
    {
        // Calls each layer's end slot directly. Tiles that never got an award have no layer and
        // are passed over.
        for (ModelWidgetVideo *tile : m_panel->awardTiles()) {
            if (PrizeModelAnimation *layer = m_panel->presentation(tile->uid()))
                layer->slot_destroyAnimation();
        }
    }

private slots:
    void initTestCase()
    {
        registerProtocolMetaTypes();
        // Flights end only when a test lands them.
        PrizeModelAnimation::Timings timings = PrizeModelAnimation::timings();
        // An hour, far longer than a test runs. Tests can therefore rely on a tile being busy
        // until landAll() or a direct call of slot_destroyAnimation().
        timings.pathMs = 3600000;
        PrizeModelAnimation::setTimings(timings);
        m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
        QVERIFY(m_server->isListening());
        // Any path without an answer of its own succeeds, so award records are saved unless a test
        // sets another reply.
        m_server->setFallback([](const HttpRecordedRequest &) {
            return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{"time":"1700000000"}})");
        });
        // The local server speaks HTTPS with a test certificate, which the client would refuse
        // without this.
        pelto::test::trustTestCa();
        TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("teacher"));
        HttpMgr::instance()->init();
        TeacherUserInfo teacher;
        // The same id as the teacher in the roster; the record's and the message's tid are
        // compared with it.
        teacher.id = kTeacher;
        TeacherCurrentUser::instance()->setUserInfo(teacher);
    }

    void init()
    {
        // Factories left from the last test are cleared before the fake ones are registered, and
        // both come before AVSDK::init() and switchSDK(), so the engine chosen here is the
        // recording one.
        SdkMemory::reset();
        AVSDK::SDKGroup::clearEngineFactories();
        TestServices::reset<SDKProxy>();
        m_script = std::make_shared<FakeSdkScript>();
        FakeSdkEngine::registerFactories(m_script);
        QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
        QVERIFY(SDKProxy::instance()->switchSDK(5));
        m_sent = std::make_shared<QStringList>();
        // cleanup() resets the dispatcher and its transport with it, so the capture has to be
        // installed again for each test.
        SendAndReceiveMsg::instance()->setTransportsForTesting(std::make_unique<ChannelTexts>(m_sent));
        // waitForRequests() and requests() count from the last clearing; a request left from an
        // earlier test would satisfy a wait too early.
        m_server->clearRequests();
        m_server->clearAnswers();
    }

    void cleanup()
    {
        // The panel goes first and its deferred deletions are carried out at once, while the
        // dispatcher and the engine proxy it uses still exist.
        m_panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TestServices::reset<SendAndReceiveMsg, SDKProxy>();
        AVSDK::SDKGroup::clearEngineFactories();
        SdkMemory::reset();
        // recordFailures() points the address at a closed port; this restores it even when that
        // test stops halfway.
        TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("teacher"));
    }

    void cleanupTestCase()
    {
        Singleton<HttpMgr>::destroy();
        TestDevConfig::reset();
    }

    // The panel's grey column and the frame round the teacher's tile stay theirs: the teacher's tile itself
    // (its tool bar included) looks as in the class, with no blank light-grey square on it.
    void teacherTileKeepsItsOwnLook()
    {
        // The sheet is set on the whole application. A failed check returns from the test at once,
        // so a scope guard and not a last line takes the sheet off again.
        qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
        const auto restore = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        enter({QStringLiteral("s1")});
        QVERIFY(QTest::qWaitForWindowExposed(m_panel.get()));
        const QColor panelGrey(0xe5, 0xe9, 0xe8);
        const QImage panel = m_panel->grab().toImage();
        // The frame round the tile: its margin shows the panel's grey.
        auto *frame = m_panel->findChild<QWidget *>(QStringLiteral("widgetvideo"));
        QVERIFY(frame != nullptr);
        // (2, 2) lies in the frame's margin, outside the tile. It also proves that the grey was
        // really applied, without which the checks on the tile would mean nothing.
        QCOMPARE(panel.pixelColor(frame->mapTo(m_panel.get(), QPoint(2, 2))), panelGrey);

        WidgetVideoItem *teacher = nullptr;
        for (WidgetVideoItem *item : m_panel->findChildren<WidgetVideoItem *>()) {
            // The panel holds other video tiles as well, so the teacher's is picked by uid.
            if (item->getUserInfo().uid == kTeacher)
                teacher = item;
        }
        QVERIFY(teacher != nullptr && teacher->isVisible());
        int looked = 0;
        for (QWidget *part : teacher->findChildren<QWidget *>()) {
            // Where the part paints itself: its middle, unless a shown child of it lies there.
            if (!part->isVisible() || part->width() < 8 || part->height() < 8
                || part->childAt(part->rect().center()) != nullptr)
                continue;
            // Counts the parts really examined; if every part were skipped, the loop would pass
            // without having looked at anything.
            ++looked;
            // The image is of the whole panel, so the part's middle is converted to the panel's
            // coordinates.
            const QPoint centre = part->mapTo(m_panel.get(), part->rect().center());
            QVERIFY2(panel.pixelColor(centre) != panelGrey,
                qPrintable(QStringLiteral("%1 %2 of the teacher's tile is the panel's grey")
                               .arg(QLatin1String(part->metaObject()->className()), part->objectName())));
        }
        QVERIFY(looked > 0);
    }

    void awardSet_data()
    {
        QTest::addColumn<QVector<int>>("versions");
        QTest::addColumn<QString>("flowerLook");
        QTest::addColumn<int>("flowerAward");
        QTest::addColumn<bool>("moreGiftsShown");
        // One student decides for the whole class. Version 0 switches the flower button to its
        // "Transformers" look and award 3; version 2 keeps the trophy, award 9, but hides the gift
        // button, which needs everyone on 3.
        QTest::newRow("a student not reported") << QVector<int> {0, 3} << "Transformers" << 3 << false;
        QTest::newRow("all on the current set") << QVector<int> {3, 3} << "trophy" << 9 << true;
        QTest::newRow("a student on an older set") << QVector<int> {2, 3} << "trophy" << 9 << false;
    }
    void awardSet()
    {
        QFETCH(QVector<int>, versions);
        QFETCH(QString, flowerLook);
        QFETCH(int, flowerAward);
        QFETCH(bool, moreGiftsShown);
        enter({QStringLiteral("a"), QStringLiteral("b")}, versions);
        QCOMPARE(button("pushButton_flower")->property("look").toString(), flowerLook);
        QCOMPARE(button("btnMoreGift")->isVisible(), moreGiftsShown);
        // A click goes through the button's own handler, so the look on the button and the award
        // it sends are checked as a pair.
        QTest::mouseClick(button("pushButton_flower"), Qt::LeftButton);
        QCOMPARE(sentAwards().size(), 1);
        QCOMPARE(sentAwards().constFirst().value(QLatin1String("awardid")).toInt(), flowerAward);
    }

    void trophyToTwoTiles()
    {
        ActionEventLogFiles logs;
        TeacherPanel *panel = enter({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // Leaves c in the roster and on screen but unselected, so c must be missing from the
        // record, the message, the event and the roster's awards.
        deselect(2);
        QVERIFY(!panel->awardTiles().at(2)->isSelected());
        QTest::mouseClick(button("pushButton_flower"), Qt::LeftButton);

        // The record reaches the server with the awarded students in tile order.
        QVERIFY(m_server->waitForRequests(1));
        const HttpRecordedRequest request = m_server->lastRequest();
        QCOMPARE(request.path, kRecordPath);
        // The ids are joined with a bar in one form field, while the channel message carries them
        // as an array.
        QCOMPARE(request.formValue(QStringLiteral("sid")), QStringLiteral("a|b"));
        QCOMPARE(request.formValue(QStringLiteral("tid")), kTeacher);
        QCOMPARE(request.formValue(QStringLiteral("award_id")), QStringLiteral("9"));
        QCOMPARE(request.formValue(QStringLiteral("class_id")), kClassId);
        QCOMPARE(request.formValue(QStringLiteral("source")), QStringLiteral("13"));

        const QJsonObject expected {{QStringLiteral("classid"), kClassId}, {QStringLiteral("tid"), kTeacher},
            {QStringLiteral("sids"), QJsonArray {QStringLiteral("a"), QStringLiteral("b")}},
            {QStringLiteral("awardid"), 9}};
        QCOMPARE(sentAwards(), QList<QJsonObject> {expected});

        const QList<QJsonObject> events = awardEvents(logs);
        QCOMPARE(events.size(), 1);
        const QJsonObject attribute = events.constFirst().value(QLatin1String("attribute")).toObject();
        QCOMPARE(attribute.value(QLatin1String("room")), QJsonValue(kClassId));
        QCOMPARE(attribute.value(QLatin1String("type")), QJsonValue(9));
        QCOMPARE(
            attribute.value(QLatin1String("user")).toArray(), (QJsonArray {QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(events.constFirst().value(QLatin1String("event_name")).toString(), QStringLiteral("award_user"));

        QCOMPARE(lastAward(m_users, QStringLiteral("a")), QStringLiteral("9"));
        QCOMPARE(lastAward(m_users, QStringLiteral("b")), QStringLiteral("9"));
        QVERIFY(lastAward(m_users, QStringLiteral("c")).isEmpty());

        // The trophy ends left of an even tile and right of an odd one (the picture sits 17 px in).
        const QList<ModelWidgetVideo *> tiles = panel->awardTiles();
        // Tile 0 counts as even: 100 px left of its edge plus the picture's 17 px gives left - 83.
        // Tile 1 is odd: 155 + 17 puts the picture at left + 172.
        QCOMPARE(flightEnd(panel->presentation(QStringLiteral("a"))).x(), tiles.at(0)->geometry().left() - 100 + 17);
        QCOMPARE(flightEnd(panel->presentation(QStringLiteral("b"))).x(), tiles.at(1)->geometry().left() + 155 + 17);
        QVERIFY(panel->presentation(QStringLiteral("c")) == nullptr);
        // The teacher's panel: a flight first rises 180 px.
        const QVariantAnimation::KeyValues keys
            = panel->presentation(QStringLiteral("a"))->findChild<QPropertyAnimation *>()->keyValues();
        // Key 3 is the top of the first rise and key 0 the start; y grows downwards, so rising 180
        // px means subtracting it.
        QCOMPARE(keys.at(3).second.toRect().y(), keys.at(0).second.toRect().y() - 180);
    }

    void flyingTilesAreLeftOut()
    {
        ActionEventLogFiles logs;
        TeacherPanel *panel = enter({QStringLiteral("a"), QStringLiteral("b")});
        panel->sendAward(QStringLiteral("1"));
        QVERIFY(m_server->waitForRequests(1));
        PrizeModelAnimation *first = panel->presentation(QStringLiteral("a"));
        QVERIFY(first != nullptr && !first->isIdle());

        // Both still fly: nothing at all.
        panel->sendAward(QStringLiteral("2"));
        // The counts stay at one, the first award's own entries. The unchanged layer below shows
        // that the running flight was not replaced either.
        QCOMPARE(sentAwards().size(), 1);
        QCOMPARE(awardEvents(logs).size(), 1);
        QCOMPARE(lastAward(m_users, QStringLiteral("a")), QStringLiteral("1"));
        QCOMPARE(panel->presentation(QStringLiteral("a")), first);

        // b has landed: only b gets the medal.
        panel->presentation(QStringLiteral("b"))->slot_destroyAnimation();
        panel->sendAward(QStringLiteral("2"));
        // The count runs over the whole test: the first award's record is number one, and b's
        // medal is number two.
        QVERIFY(m_server->waitForRequests(2));
        QCOMPARE(m_server->lastRequest().formValue(QStringLiteral("sid")), QStringLiteral("b"));
        QCOMPARE(sentAwards().last().value(QLatin1String("sids")).toArray(), QJsonArray {QStringLiteral("b")});
        QCOMPARE(awardEvents(logs).last().value(QLatin1String("attribute")).toObject().value(QLatin1String("user")),
            QJsonValue(QJsonArray {QStringLiteral("b")}));
        QCOMPARE(lastAward(m_users, QStringLiteral("a")), QStringLiteral("1"));
        QCOMPARE(lastAward(m_users, QStringLiteral("b")), QStringLiteral("2"));

        // Nobody selected: nothing at all.
        landAll();
        deselect(0);
        deselect(1);
        // Landed layers stay with their tiles, so the count is compared with its value before the
        // call and not with zero.
        const int layers = panel->presentationCount();
        panel->sendAward(QStringLiteral("3"));
        QCOMPARE(sentAwards().size(), 2);
        QCOMPARE(awardEvents(logs).size(), 2);
        QCOMPARE(panel->presentationCount(), layers);
        QCOMPARE(m_server->requests(kRecordPath).size(), 2);
    }

    void gifts()
    {
        ActionEventLogFiles logs;
        QTemporaryDir folder;
        QImage picture(40, 40, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        // Only 11 and 12 are gifts. "abc" is no number, 3 is not above 10, and 010 and 013 begin
        // with a zero, which rules out 013 although 13 would be high enough. Both png and jpg
        // files count.
        for (const char *name : {"12.png", "abc.png", "3.png", "11.jpg", "010.png", "013.png"})
            QVERIFY(picture.save(folder.filePath(QLatin1String(name))));
        TeacherPanel *panel = enter({QStringLiteral("a")});
        panel->getAllFiles(folder.path());
        // A QMap is sorted by key, so the expected order does not depend on the order in which the
        // folder is read.
        QCOMPARE(panel->giftFiles().keys(), (QStringList {QStringLiteral("11"), QStringLiteral("12")}));

        // Names that are no gift send nothing.
        panel->sendGiftAward(QStringLiteral("abc"));
        panel->sendGiftAward(QStringLiteral("3"));
        QVERIFY(sentAwards().isEmpty());

        // The gift window's signal carries the id and the picture's path; sending it stands for a
        // choice in that window and tests its connection to the panel.
        emit panel->moreGifts()->signal_sendGift(QStringLiteral("12"), folder.filePath(QStringLiteral("12.png")));
        QVERIFY(m_server->waitForRequests(1));
        QCOMPARE(m_server->lastRequest().formValue(QStringLiteral("award_id")), QStringLiteral("12"));
        QCOMPARE(sentAwards().constFirst().value(QLatin1String("awardid")), QJsonValue(12));
        QCOMPARE(
            awardEvents(logs).constFirst().value(QLatin1String("attribute")).toObject().value(QLatin1String("type")),
            QJsonValue(12));
        QCOMPARE(lastAward(m_users, QStringLiteral("a")), QStringLiteral("12"));
        QVERIFY(panel->presentation(QStringLiteral("a"))->pictureLabel() != nullptr);

        // After its flight and a resize the gift is still beside the tile.
        landAll();
        panel->resize(1200, 760);
        // Widgets given to deleteLater() still exist until their events are handled. Doing that
        // now makes sure the layer found next is one that lasts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PrizeModelAnimation *shown = panel->presentation(QStringLiteral("a"));
        QVERIFY(shown != nullptr);
        QVERIFY(shown->pictureLabel() != nullptr);
        QVERIFY(!shown->pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    }

    void selectionFollowsBothWays()
    {
        TeacherPanel *panel = enter({QStringLiteral("a"), QStringLiteral("b")});
        QListWidgetItem *row = ranking()->item(0);
        ModelWidgetVideo *tile = panel->awardTiles().at(0);
        // The same grey as 0xe5, 0xe9, 0xe8 in teacherTileKeepsItsOwnLook(), here as the
        // background of a selected row.
        const QColor selected(229, 233, 232);
        QCOMPARE(row->background().color(), selected);
        // The first click on a row deselects, as everyone is selected on entry; the second one
        // selects again. Row and tile must agree after each.
        emit ranking()->itemClicked(row);
        QCOMPARE(row->background().color(), QColor(Qt::white));
        QVERIFY(!tile->isSelected());
        emit ranking()->itemClicked(row);
        QCOMPARE(row->background().color(), selected);
        QVERIFY(tile->isSelected());

        // A click on the tile updates its row.
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(3, tile->height() - 3)); // on the name strip
        QVERIFY(!tile->isSelected());
        QCOMPARE(row->background().color(), QColor(Qt::white));

        // Entering again selects everyone.
        emit ranking()->itemClicked(ranking()->item(1));
        panel->exitMode();
        // Enters with the list the panel already has. The counts of two below show that tiles and
        // rows are rebuilt and not added to the old ones.
        panel->enterMode(panel->getVideoItemList());
        for (ModelWidgetVideo *each : panel->awardTiles())
            QVERIFY(each->isSelected());
        for (int i = 0; i < ranking()->count(); ++i)
            QCOMPARE(ranking()->item(i)->background().color(), selected);
        QCOMPARE(panel->awardTiles().size(), 2);
        QCOMPARE(ranking()->count(), 2);
    }

    void resizesKeepTheWidgetCountFlat()
    {
        const QStringList students {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")};
        TeacherPanel *panel = enter(students);
        // All four students are selected, so this gives one layer for each of them.
        panel->sendAward(QStringLiteral("9"));
        QCOMPARE(panel->presentationCount(), 4);
        landAll();
        const auto widgets = [panel] {
            // Widgets waiting for deletion would still be counted, so their deletion is carried
            // out before each count.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return panel->sceneArea()->findChildren<QWidget *>().size();
        };
        // The starting count is taken after one resize, so that it is compared with later states
        // of the same sort and not with the one left by the flights.
        panel->resize(1101, 700);
        const int before = widgets();
        // The width runs through 1100 to 1106 and the height through 700 to 704. The width differs
        // at every step, so each call is a real resize, and even one widget left behind each time
        // would add up to a hundred.
        for (int i = 0; i < 100; ++i)
            panel->resize(1100 + i % 7, 700 + i % 5);
        QCOMPARE(widgets(), before);
        QCOMPARE(panel->presentationCount(), 4);
    }

    void recordFailures()
    {
        ActionEventLogFiles logs;
        MessageCapture messages;
        // Refused: nothing reached a server, so the call goes twice more, then fails for good.
        QTcpServer closed;
        // Listening for a moment finds a free port. Its number must be read before close(),
        // because a closed server reports 0; after that, connections to it are refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        TestDevConfig::pointAt(QStringLiteral("https://127.0.0.1:%1").arg(port), QStringLiteral("teacher"));
        TeacherPanel *panel = enter({QStringLiteral("a")});
        panel->sendAward(QStringLiteral("1"));
        // This line comes only after the last attempt, so the number of repeats can be checked
        // straight after it.
        QTRY_VERIFY(messages.contains(QStringLiteral("请求响应失败，返回错误码errorCode: ")));
        QVERIFY(messages.contains(QStringLiteral("sending again: 1")));
        QVERIFY(messages.contains(QStringLiteral("sending again: 2")));
        QVERIFY(!messages.contains(QStringLiteral("sending again: 3")));
        // One entry for the award, not one for each of its three attempts. The counts further down
        // include this one, since the log files are not emptied during the test.
        QCOMPARE(logs.actions(QStringLiteral("save_award_record_failed")).size(), 1);
        QVERIFY(
            logs.actions(QStringLiteral("save_award_record_failed")).constFirst().startsWith(QLatin1String("error|")));
        // The award itself stands.
        QCOMPARE(sentAwards().size(), 1);

        // A time-out: the server may have the record, so it is not sent again.
        TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("teacher"));
        // The server takes the request and never answers, which leaves the call open until the
        // time-out below.
        m_server->reply(kRecordPath, HttpCannedAnswer::hang());
        // The same failure text was logged in the first part; without clearing, the next wait
        // would succeed at once on the old line.
        messages.clear();
        // The tile still flies from the first award and would be left out of the second, so no
        // record would be sent.
        landAll();
        panel->sendAward(QStringLiteral("2"));
        // The first award never reached this server, so this is its first request. It must have
        // arrived before the time-out is set off, or the case would be one of nothing sent.
        QVERIFY(m_server->waitForRequests(1));
        QVERIFY(panel->awardRequest() != nullptr);
        // Calls the time-out slot directly, so the test does not have to wait for the real one.
        panel->awardRequest()->replyHolder()->slot_reply_timeout();
        QTRY_VERIFY(messages.contains(QStringLiteral("请求响应失败，返回错误码errorCode: ")));
        QCOMPARE(m_server->requests(kRecordPath).size(), 1);
        QVERIFY(!messages.contains(QStringLiteral("sending again")));
        QCOMPARE(logs.actions(QStringLiteral("save_award_record_failed")).size(), 2);

        // A server's refusal reaches the failure slot with its code; no second call either.
        m_server->clearRequests();
        m_server->reply(kRecordPath, R"({"errorCode":500,"errorMsg":"closed","data":null})");
        messages.clear();
        landAll();
        panel->sendAward(QStringLiteral("3"));
        // An answer with an error code logs another text than a call without an answer, which
        // tells the two failure paths apart.
        QTRY_VERIFY(messages.contains(QStringLiteral("获取信息失败，错误码：errorCode 500")));
        QCOMPARE(m_server->requests(kRecordPath).size(), 1);
        QVERIFY(!messages.contains(QStringLiteral("sending again")));
        QCOMPARE(logs.actions(QStringLiteral("save_award_record_failed")).size(), 3);
    }

    void replyReader_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("time");
        // The time may come as a string or a number and is read as text either way. An error
        // answer with null data still counts as read; only text that is not a JSON object is
        // refused.
        QTest::newRow("success") << R"({"errorCode":200,"errorMsg":"","data":{"time":"1700000000"}})" << true << 200
                                 << "1700000000";
        QTest::newRow("time as a number")
            << R"({"errorCode":200,"data":{"time":1700000001}})" << true << 200 << "1700000001";
        QTest::newRow("no data") << R"({"errorCode":500,"errorMsg":"x","data":null})" << true << 500 << "";
        QTest::newRow("not JSON") << "<html>" << false << 0 << "";
        QTest::newRow("an array") << "[1,2]" << false << 0 << "";
    }
    void replyReader()
    {
        QFETCH(QString, json);
        QFETCH(bool, read);
        QFETCH(int, code);
        QFETCH(QString, time);
        AwardRecordReply reply;
        // When reading fails, code 0 and an empty time are expected, so a refused text must leave
        // no values behind in the reply.
        QCOMPARE(parseAwardRecordReply(json, reply), read);
        QCOMPARE(reply.errorCode, code);
        QCOMPARE(reply.time, time);
    }

    void shippedGiftsAreGifts()
    {
        // No roster and no enterMode() here: the gifts are already listed once the panel is
        // constructed.
        ClassSession session(ClassRole::Teacher, ClassServices::program());
        TeacherPanel panel(session);
        const QMap<QString, QString> gifts = panel.giftFiles();
        QVERIFY(!gifts.isEmpty());
        for (auto it = gifts.cbegin(); it != gifts.cend(); ++it) {
            // Gift ids lie above 10, the rule that gifts() checks with made-up files. Each picture
            // is loaded too, since an unreadable one would leave the award without an image.
            QVERIFY(it.key().toInt() > 10);
            QVERIFY(!QImage(it.value()).isNull());
        }
    }
};

PELTO_QTEST_MAIN(TestPrizeModelWidget)
#include "tst_prizemodelwidget.moc"
