// The award mode base with the recording engine and a test roster: first and later entries, members
// outside the channel, joins and leaves, the order of detaching on exit, and the container's switch.
#include "classroom/ClassSession.h"
#include "classroom/ClassWidget.h"
#include "classroom/ModelWidgetVideo.h"
#include "classroom/PrizeModel.h"
#include "classroom/PrizeModelWidget.h"
#include "classroom/WidgetClassRoom.h"
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/BuiltinSettings.h"
#include "core/Singleton.h"
#include "core/Translatelanguage.h"
#include "net/ClassInfoEntity.h"
#include "net/HttpMgr.h"
#include "rtc/AVSDK.h"
#include "rtc/SDKGroup.h"
#include "rtc/SDKProxy.h"
#include "rtc/SdkMemory.h"
#include "session/StudentCurrentUser.h"
#include "session/TeacherCurrentUser.h"
#include "session/UserList.h"
#include "tests/support/FakeSdkEngine.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestClassRole.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

using pelto::test::FakeSdkEngine;
using pelto::test::FakeSdkScript;
using pelto::test::MessageCapture;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

QString text(const char *id)
{
    return Translatelanguage::instance()->translate(QLatin1String(id), 0);
}

// Counts what the base asks of its panel.
class ProbePrizeModel : public PrizeModel
{
public:
    using PrizeModel::PrizeModel;
    int created = 0;
    int awardTypes = 0;
    QStringList refreshed;

protected:
    void CreateVideo(UserList *users) override
    {
        ++created;
        m_videoItems->addWidgets(users, this);
    }
    void refreshUserTile(const QString &uid) override { refreshed.append(uid); }
    void setAwardType(const UserList &) override { ++awardTypes; }
};

Utility::UserInfo member(const QString &uid, const QString &name, int type)
{
    Utility::UserInfo info;
    info.uid = uid;
    info.name = name;
    info.type = type;
    return info;
}

WidgetVideoItem *tile(PrizeModel &mode, const QString &uid)
{
    return mode.getVideoItemList()->getItemByUid(uid);
}

QString alertOf(WidgetVideoItem *item)
{
    return item->findChild<QLabel *>(QStringLiteral("labelAlertMsg"))->text();
}

bool signalShown(WidgetVideoItem *item)
{
    return !item->findChild<QLabel *>(QStringLiteral("labelSignal"))->isHidden();
}

// The container keeps where the mode renders each member's video.
void recordViewsIn(WidgetClassMode &mode, WidgetClassRoom &room)
{
    mode.setVideoViewRecorder([&room](const QString &uid, QWidget *view) { room.setUserVideoWidget(uid, view); });
}

} // namespace

class TestAwardMode : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    std::shared_ptr<FakeSdkScript> m_script;

    // Teacher 9001 (the own user), students 1001 Mia and 1002 Leo.
    std::unique_ptr<WidgetClassRoom> makeRoom()
    {
        auto room = std::make_unique<WidgetClassRoom>();
        UserList *users = room->getUserList();
        users->append(member(QStringLiteral("9001"), QStringLiteral("Olsen"), UserList::kTeacherType));
        users->append(member(QStringLiteral("1001"), QStringLiteral("Mia"), UserList::kStudentType));
        users->append(member(QStringLiteral("1002"), QStringLiteral("Leo"), UserList::kStudentType));
        users->setTeacherIdx(0);
        users->setCurUserIdx(0);
        room->session().setRoster(users);
        return room;
    }

    QStringList videoCalls() const
    {
        QStringList calls;
        for (const QString &entry : m_script->journal) {
            if (entry.contains(QLatin1String("setupRemoteVideo")) || entry.contains(QLatin1String("setupLocalVideo")))
                calls.append(entry.mid(entry.indexOf(QLatin1Char(':')) + 1));
        }
        return calls;
    }

private slots:
    void initTestCase()
    {
        Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
        const QString path = m_tmp.filePath(QStringLiteral("t.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[EnvConfig]\nrole=teacher\nenv=master\n");
        file.close();
        setBuiltinSettingsFileForTesting(path);
        TeacherUserInfo t;
        t.id = QStringLiteral("9001");
        TeacherCurrentUser::instance()->setUserInfo(t);
    }

    void init()
    {
        SdkMemory::reset();
        AVSDK::SDKGroup::clearEngineFactories();
        TestServices::reset<SDKProxy>();
        m_script = std::make_shared<FakeSdkScript>();
        FakeSdkEngine::registerFactories(m_script);
        QCOMPARE(AVSDK::init(QStringLiteral(R"({"agoraLogDir":"/tmp/a.log","tencentLogDir":"/tmp"})")), 0);
        QVERIFY(SDKProxy::instance()->switchSDK(5));
        m_script->journal.clear();
    }

    void cleanup()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TestServices::reset<SDKProxy>();
        AVSDK::SDKGroup::clearEngineFactories();
        SdkMemory::reset();
    }

    void cleanupTestCase() { setBuiltinSettingsFileForTesting(QString()); }

    void firstAndLaterEntries()
    {
        auto room = makeRoom();
        ProbePrizeModel mode(pelto::test::programClassRole(), room->session(), room.get());
        recordViewsIn(mode, *room);
        QCOMPARE(mode.modeType(), 1);
        QCOMPARE(mode.modeName(), QStringLiteral("PrizeMode"));

        mode.enterMode(nullptr);
        QCOMPARE(mode.created, 1);
        QCOMPARE(mode.awardTypes, 1);
        QVERIFY(mode.refreshed.isEmpty());
        QCOMPARE(mode.getVideoItemList()->count(), 3);
        QCOMPARE(room->getUserVideoWidget(QStringLiteral("1002")),
            static_cast<QWidget *>(tile(mode, QStringLiteral("1002"))->getVideoWidget()));

        // Mia is in the channel, Leo is not.
        room->session().showMemberInChannel(QStringLiteral("1001"), true);
        mode.exitMode();
        WidgetVideoItemList other(pelto::test::programCapabilities());
        mode.enterMode(&other);
        QCOMPARE(mode.created, 1);
        QCOMPARE(mode.refreshed, (QStringList {"9001", "1001", "1002"}));
        WidgetVideoItem *mia = tile(mode, QStringLiteral("1001"));
        WidgetVideoItem *leo = tile(mode, QStringLiteral("1002"));
        QVERIFY(!mia->getVideoWidget()->isVideoMuted());
        QCOMPARE(alertOf(mia), QString());
        QVERIFY(leo->getVideoWidget()->isVideoMuted());
        QCOMPARE(alertOf(leo), text("notcomingyet"));
        QVERIFY(!signalShown(leo));

        // A third entry re-attaches again without creating.
        mode.exitMode();
        mode.enterMode(&other);
        QCOMPARE(mode.created, 1);
        QCOMPARE(mode.refreshed.size(), 6);
    }

    void refusedAttachKeepsLookButRecordsSurface()
    {
        auto room = makeRoom();
        ProbePrizeModel mode(pelto::test::programClassRole(), room->session(), room.get());
        recordViewsIn(mode, *room);
        mode.enterMode(nullptr);
        WidgetVideoItemList other(pelto::test::programCapabilities());
        WidgetVideoItem *leo = tile(mode, QStringLiteral("1002"));
        leo->setAlertMsg(QStringLiteral("before"));
        const bool mutedBefore = leo->getVideoWidget()->isVideoMuted();
        m_script->results.insert(QStringLiteral("setupRemoteVideo"), -1);
        room->setUserVideoWidget(QStringLiteral("1002"), nullptr);
        mode.enterMode(&other);
        QCOMPARE(mode.refreshed, QStringList {"9001"}); // only the own (local) tile attached
        QCOMPARE(alertOf(leo), QStringLiteral("before"));
        QCOMPARE(leo->getVideoWidget()->isVideoMuted(), mutedBefore);
        QVERIFY(room->getUserVideoWidget(QStringLiteral("1002")) != nullptr);
    }

    void joinAndLeave()
    {
        auto room = makeRoom();
        ProbePrizeModel mode(pelto::test::programClassRole(), room->session(), room.get());
        recordViewsIn(mode, *room);
        mode.enterMode(nullptr);
        WidgetVideoItemList other(pelto::test::programCapabilities());
        mode.enterMode(&other);
        WidgetVideoItem *leo = tile(mode, QStringLiteral("1002"));
        QCOMPARE(alertOf(leo), text("notcomingyet"));

        // The container shows the member in the channel through the session first, then the mode follows.
        m_script->journal.clear();
        room->session().showMemberInChannel(QStringLiteral("1002"), true);
        mode.slot_onChannelUserJoined(QStringLiteral("1002"));
        QVERIFY(room->getUserList()->getIsInChannel(QStringLiteral("1002")));
        QVERIFY(!leo->getVideoWidget()->isVideoMuted());
        QCOMPARE(alertOf(leo), QString());
        QVERIFY(leo->isJoined());
        QCOMPARE(videoCalls(), QStringList {"setupRemoteVideo(1002,view)"});

        m_script->journal.clear();
        room->session().showMemberInChannel(QStringLiteral("1002"), false);
        mode.slot_onChannelUserLeaved(QStringLiteral("1002"));
        QVERIFY(!room->getUserList()->getIsInChannel(QStringLiteral("1002")));
        QVERIFY(leo->getVideoWidget()->isVideoMuted());
        QCOMPARE(alertOf(leo), QStringLiteral("Leo") + text("alreadyleftclassroom"));
        QVERIFY(!signalShown(leo));
        QVERIFY(!leo->isJoined());
        QCOMPARE(videoCalls(), QStringList {"setupRemoteVideo(1002,null)"});

        // A uid without a tile: the mode has nothing to show, the roster's flag follows the session alone.
        room->getUserList()->append(member(QStringLiteral("1003"), QStringLiteral("Ava"), UserList::kStudentType));
        m_script->journal.clear();
        mode.slot_onChannelUserJoined(QStringLiteral("1003"));
        QVERIFY(!room->getUserList()->getIsInChannel(QStringLiteral("1003")));
        QVERIFY(videoCalls().isEmpty());
        room->session().showMemberInChannel(QStringLiteral("1003"), true);
        QVERIFY(room->getUserList()->getIsInChannel(QStringLiteral("1003")));
        mode.slot_onChannelUserLeaved(QStringLiteral("1003"));
        QVERIFY(room->getUserList()->getIsInChannel(QStringLiteral("1003")));
    }

    void exitDetachesLastToFirst()
    {
        auto room = makeRoom();
        ProbePrizeModel mode(pelto::test::programClassRole(), room->session(), room.get());
        mode.enterMode(nullptr);
        m_script->journal.clear();
        mode.exitMode();
        QCOMPARE(videoCalls(),
            (QStringList {"setupRemoteVideo(1002,null)", "setupRemoteVideo(1001,null)", "setupLocalVideo(9001,null)"}));
        QCOMPARE(mode.getVideoItemList()->count(), 3); // the tiles stay for the next entry
        m_script->journal.clear();
        mode.destoryMode();
        QCOMPARE(videoCalls().size(), 3);
    }

    void enterWithoutRoster()
    {
        ClassSession session(pelto::test::programClassRole(), ClassServices::program());
        ProbePrizeModel mode(pelto::test::programClassRole(), session);
        MessageCapture capture;
        mode.enterMode(nullptr);
        QVERIFY(capture.hasMessage(QtWarningMsg, QStringLiteral("videoWidgets or videoWidgets is NULL.")));
        QCOMPARE(mode.created, 0);
        QCOMPARE(mode.awardTypes, 0);
    }

    void containerSwitchKeepsAwardTiles()
    {
        // The class window asks the API server for the class's extras: a local one answers.
        LocalHttpServer server(pelto::test::serverCertificate(), pelto::test::serverKey());
        QVERIFY(server.isListening());
        server.setFallback([](const HttpRecordedRequest &) {
            return HttpCannedAnswer::json(R"({"errorCode":200,"errorMsg":"","data":{"server_ts":0}})");
        });
        pelto::test::trustTestCa();
        TestDevConfig::pointAt(server.baseUrl(), QStringLiteral("teacher"));
        HttpMgr::instance()->init();
        auto room = std::make_unique<WidgetClassRoom>();
        ClassInfoEntity info;
        info.class_id = QStringLiteral("50001");
        info.teacher.tid = QStringLiteral("9001");
        info.teacher.nickname = QStringLiteral("Olsen");
        ClassUserInfo mia;
        mia.sid = QStringLiteral("1001");
        mia.nickname = QStringLiteral("Mia");
        mia.like_num = QStringLiteral("12");
        info.students = {mia};
        room->startClass(info);
        QCOMPARE(room->currentMode(), static_cast<WidgetClassMode *>(room->classWidget()));

        room->slot_switchMode(1);
        auto *award = qobject_cast<PrizeModelWidget *>(room->currentMode());
        QVERIFY(award != nullptr);
        QVERIFY(award->isVisible());
        QVERIFY(room->classWidget()->isHidden());
        QCOMPARE(award->awardTiles().size(), 1);
        ModelWidgetVideo *miaTile = award->awardTiles().constFirst();
        QCOMPARE(miaTile->uid(), QStringLiteral("1001"));
        QCOMPARE(miaTile->findChild<QLabel *>(QStringLiteral("label_nickname"))->text(), QStringLiteral("Mia"));
        QCOMPARE(miaTile->findChild<QLabel *>(QStringLiteral("label_likenum"))->text(), QStringLiteral("x12"));

        room->slot_switchMode(0);
        QCOMPARE(room->currentMode(), static_cast<WidgetClassMode *>(room->classWidget()));
        QVERIFY(award->isHidden());
        room->slot_switchMode(1);
        QCOMPARE(award->awardTiles().size(), 1); // built once, kept over the switches
        QCOMPARE(award->awardTiles().constFirst(), miaTile);
        room.reset();
        TestServices::reset<HttpMgr>();
        TestDevConfig::reset();
    }
};

PELTO_QTEST_MAIN(TestAwardMode)
#include "tst_awardmode.moc"
