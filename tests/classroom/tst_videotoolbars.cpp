// Video tool bars: audio sprites by level, button visibility by role, hover, join and zoom, the
// press records, the teacher's microphone failure and the five-minute encourage count.
#include "classroom/WidgetVideoToolStudentRole.h"
#include "classroom/WidgetVideoToolTeacherRole.h"
#include "core/BuiltinSettings.h"
#include "core/GlobalDataMgr.h"
#include "session/AppContext.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestClassRole.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using pelto::test::SignedIn;
using pelto::test::useRole;

// Bars read the role, engine kind, class id and clock from process-wide objects, so a test sets
// these up before it uses the bar. Clicks are checked on three sides: the signal sent, the action
// line and the event record.
class TestVideoToolBars : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;

    // The name is the same for each member, since the checks in this class tell members apart by
    // uid.
    static Utility::UserInfo member(const QString &uid, int type)
    {
        Utility::UserInfo info;
        info.uid = uid;
        info.name = QStringLiteral("Ann");
        info.type = type;
        return info;
    }

    // The template keyword is needed because the type of bar depends on T. Returning a plain
    // QWidget lets one helper serve holders and buttons alike; the assert stops a debug build on a
    // misspelt object name.
    template<typename T> static QWidget *child(T *bar, const char *name)
    {
        auto *w = bar->template findChild<QWidget *>(QLatin1String(name));
        Q_ASSERT(w != nullptr);
        return w;
    }

private slots:
    void cleanup()
    {
        setBuiltinSettingsFileForTesting(QString());
        GlobalDataMgr::instance()->setSdkType(1);
        // encourageCount puts the shared clock at a fixed time, and later tests must see the
        // system time again.
        pelto::test::TestServices::clock().followSystem();
    }

    // The level is turned into a percentage of the engine's range, 255 for kind 1 and 100 for kind
    // 5, and rounded down to a step of 20. 51 of 255 is exactly 20 percent and gives icon 20,
    // while 50 is about 19.6 percent and still gives icon 0. The full level uses the picture
    // without a number.
    void audioSprite_data()
    {
        QTest::addColumn<int>("sdkType");
        QTest::addColumn<int>("volume");
        QTest::addColumn<QString>("image");
        QTest::newRow("agora silent") << 1 << 0 << "icon_audio0.png";
        QTest::newRow("agora 51") << 1 << 51 << "icon_audio20.png";
        QTest::newRow("agora 50") << 1 << 50 << "icon_audio0.png";
        QTest::newRow("agora 204") << 1 << 204 << "icon_audio80.png";
        QTest::newRow("agora 255") << 1 << 255 << "icon_audio.png";
        QTest::newRow("tencent 100") << 5 << 100 << "icon_audio.png";
        // 59 falls between the steps 40 and 60 and takes the lower one, so levels are cut down and
        // not rounded to the nearest step.
        QTest::newRow("tencent 59") << 5 << 59 << "icon_audio40.png";
    }
    void audioSprite()
    {
        QFETCH(int, sdkType);
        QFETCH(int, volume);
        QFETCH(QString, image);
        useRole(m_tmp.path(), false, QStringLiteral("900"), SignedIn::Both);
        GlobalDataMgr::instance()->setSdkType(sdkType);
        WidgetVideoToolStudentRole bar(pelto::test::programCapabilities());
        bar.setVolume(volume);
        const QString sheet = child(&bar, "btnAudio")->styleSheet();
        QVERIFY2(sheet.startsWith(
                     QStringLiteral("QPushButton{border-image: url(:/image/class/%1) 0 0 0 0 repeat;}").arg(image)),
            qPrintable(sheet));
        // The checked button uses the same picture, cut 180 from the left, so a new level has to
        // replace the picture name in both rules.
        QVERIFY(sheet.contains(
            QStringLiteral("QPushButton:checked:pressed{border-image: url(:/image/class/%1) 0 0 0 180 repeat;}")
                .arg(image)));
    }

    // Each digit of the visible column stands for one widget, in the order of the name list in the
    // test below. The column and that list must be changed together.
    void studentBarVisibility_data()
    {
        QTest::addColumn<bool>("studentRole");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<int>("material");
        // visible: audio holder, draw, praise, zoom, touch
        QTest::addColumn<QString>("visible");
        // Before joining nothing shows, even under the mouse. After joining the audio holder stays
        // without hover, while the other buttons need hover and the teacher role.
        QTest::newRow("not joined") << false << true << false << false << 1 << "00000";
        QTest::newRow("teacher, away") << false << false << true << false << 0 << "10000";
        QTest::newRow("teacher, hover") << false << true << true << false << 0 << "11110";
        // The touch button needs courseware on show as well as hover, which is the one difference
        // from the row above.
        QTest::newRow("teacher, hover, courseware") << false << true << true << false << 1 << "11111";
        // While zoomed, the zoom button alone remains, so the user can still go back to the small
        // view.
        QTest::newRow("teacher, zoomed") << false << true << true << true << 1 << "00010";
        QTest::newRow("student role, hover") << true << true << true << false << 1 << "10000";
    }
    void studentBarVisibility()
    {
        QFETCH(bool, studentRole);
        QFETCH(bool, hovered);
        QFETCH(bool, joined);
        QFETCH(bool, zoomed);
        QFETCH(int, material);
        QFETCH(QString, visible);
        useRole(m_tmp.path(), studentRole, QStringLiteral("900"), SignedIn::Both);
        // A widget counts as visible only when its parents are shown, so the bar sits in a host
        // that is shown before the checks. The host also deletes the bar.
        QWidget host;
        auto *bar = new WidgetVideoToolStudentRole(pelto::test::programCapabilities(), &host);
        bar->setCoursewareShown(material == 1);
        bar->setUserInfo(member(QStringLiteral("1234"), 1));
        host.show();
        bar->updateButtons(false, false); // as the tile does when it is made
        // Zoom is set before the final update, so that updateButtons works out the buttons from
        // the zoomed state.
        if (zoomed)
            bar->setZoomChecked(true);
        bar->updateButtons(hovered, joined);
        QString seen;
        for (const char *name : {"widget_bg", "btnDraw", "btnPraise", "btnZoom", "btnTriggerWeb"})
            seen += child(bar, name)->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(seen, visible);
        // The student bar shows no video button in any row, so it is checked here and has no digit
        // of its own.
        QVERIFY(!child(bar, "btnVideo")->isVisible());
        if (zoomed)
            QVERIFY(child(bar, "widget_spacer")->isVisible());
    }

    // The signed-in uid is 1234. A student may not use the audio button on the bar that carries
    // this uid, while the button on the bar of uid 77 stays enabled.
    void studentRoleOwnAudioDisabled()
    {
        useRole(m_tmp.path(), true, QStringLiteral("1234"), SignedIn::Both);
        QWidget host;
        auto *own = new WidgetVideoToolStudentRole(pelto::test::programCapabilities(), &host);
        own->setUserInfo(member(QStringLiteral("1234"), 1));
        auto *other = new WidgetVideoToolStudentRole(pelto::test::programCapabilities(), &host);
        other->setUserInfo(member(QStringLiteral("77"), 1));
        own->updateButtons(false, true);
        other->updateButtons(false, true);
        QVERIFY(!child(own, "btnAudio")->isEnabled());
        QVERIFY(child(other, "btnAudio")->isEnabled());
        QVERIFY(own->encourageTimer() == nullptr); // no encourage count in the student role
    }

    // The audio holder shows for any joined member, while the video button also needs hover and
    // the teacher role. Whether the audio button is enabled follows the role alone: it is enabled
    // even in the row that has not joined.
    void teacherBarVisibility_data()
    {
        QTest::addColumn<bool>("studentRole");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<bool>("audioShown");
        QTest::addColumn<bool>("videoShown");
        QTest::addColumn<bool>("audioEnabled");
        QTest::newRow("not joined") << false << true << false << false << false << true;
        QTest::newRow("teacher, away") << false << false << true << true << false << true;
        QTest::newRow("teacher, hover") << false << true << true << true << true << true;
        QTest::newRow("student role") << true << true << true << true << false << false;
    }
    void teacherBarVisibility()
    {
        QFETCH(bool, studentRole);
        QFETCH(bool, hovered);
        QFETCH(bool, joined);
        QFETCH(bool, audioShown);
        QFETCH(bool, videoShown);
        QFETCH(bool, audioEnabled);
        useRole(m_tmp.path(), studentRole, QStringLiteral("900"), SignedIn::Both);
        QWidget host;
        // No member is set on the bar, so the rows rest on role, hover and join state.
        auto *bar = new WidgetVideoToolTeacherRole(pelto::test::programCapabilities(), &host);
        host.show();
        bar->updateButtons(hovered, joined);
        QCOMPARE(child(bar, "widget_bg")->isVisible(), audioShown);
        QCOMPARE(child(bar, "btnVideo")->isVisible(), videoShown);
        QCOMPARE(child(bar, "btnAudio")->isEnabled(), audioEnabled);
    }

    void studentAudioTwice()
    {
        useRole(m_tmp.path(), false, QStringLiteral("900"), SignedIn::Both);
        // The class id ends up as the room in the event records, so it has to be set before the
        // first click.
        AppContext::instance()->setCurClassId(QStringLiteral("c77"));
        pelto::test::ActionEventLogFiles logs;
        WidgetVideoToolStudentRole bar(pelto::test::programCapabilities());
        bar.setUserInfo(member(QStringLiteral("1234"), 1));
        QSignalSpy audio(&bar, &WidgetVideoToolStudentRole::signal_setEnableAudio);
        // Audio starts enabled, so the first click asks for off and the second for on.
        QTest::mouseClick(static_cast<QPushButton *>(child(&bar, "btnAudio")), Qt::LeftButton);
        QTest::mouseClick(static_cast<QPushButton *>(child(&bar, "btnAudio")), Qt::LeftButton);
        QCOMPARE(audio.size(), 2);
        QCOMPARE(audio.at(0).at(0).toBool(), false);
        QCOMPARE(audio.at(1).at(0).toBool(), true);
        // The two records count in opposite directions. Switching audio off is flag 0 in the
        // action line but mode 1 in the event, and switching it on is flag 1 and mode 0.
        QCOMPARE(logs.actions(QStringLiteral("click_student_mute_audio")),
            QStringList({QStringLiteral("click|{uid:1234, flag:0}"), QStringLiteral("click|{uid:1234, flag:1}")}));
        const QStringList events = logs.eventBodies();
        QCOMPARE(events.size(), 2);
        // The uid is a string in the program but is written to the event as a bare number, without
        // quotes.
        QVERIFY2(events.at(0).contains(QStringLiteral("\"event_id\":268,\"event_name\":\"mute_user\",\"attribute\":{"
                                                      "\"room\":\"c77\",\"type\":1,\"user\":1234,\"mode\":1}")),
            qPrintable(events.at(0)));
        QVERIFY(events.at(1).contains(QStringLiteral("\"type\":1,\"user\":1234,\"mode\":0}")));
    }

    void zoomAndPraiseRecords()
    {
        useRole(m_tmp.path(), false, QStringLiteral("900"), SignedIn::Both);
        AppContext::instance()->setCurClassId(QStringLiteral("c77"));
        pelto::test::ActionEventLogFiles logs;
        WidgetVideoToolStudentRole bar(pelto::test::programCapabilities());
        bar.setUserInfo(member(QStringLiteral("1234"), 1));
        QSignalSpy big(&bar, &WidgetVideoToolStudentRole::signal_switchBigVideo);
        QSignalSpy small(&bar, &WidgetVideoToolStudentRole::signal_switchSmallVideo);
        QSignalSpy praise(&bar, &WidgetVideoToolStudentRole::signal_clickePraise);
        // The slot is called directly and works as a toggle: the first call asks for the big
        // video, the second for the small one.
        bar.on_btnZoom_clicked();
        QVERIFY(bar.isZoomed());
        bar.on_btnZoom_clicked();
        bar.on_btnPraise_clicked();
        QCOMPARE(big.size(), 1);
        QCOMPARE(small.size(), 1);
        QCOMPARE(praise.size(), 1);
        const QStringList events = logs.eventBodies();
        QCOMPARE(events.size(), 3);
        // Mode 0 goes with zooming in and mode 1 with zooming out, while the action lines below
        // carry flag 1 for in and flag 0 for out.
        QVERIFY(events.at(0).contains(QStringLiteral("\"event_id\":265,\"event_name\":\"highlight_user\",\"attribute\":"
                                                     "{\"room\":\"c77\",\"user\":1234,\"mode\":0}")));
        QVERIFY(events.at(1).contains(QStringLiteral("\"event_id\":265,\"event_name\":\"highlight_user\",\"attribute\":"
                                                     "{\"room\":\"c77\",\"user\":1234,\"mode\":1}")));
        QVERIFY(events.at(2).contains(QStringLiteral(
            "\"event_id\":266,\"event_name\":\"encourage_user\",\"attribute\":{\"room\":\"c77\",\"user\":1234}")));
        QCOMPARE(logs.actions(QStringLiteral("click_zoom")),
            QStringList({QStringLiteral("click|{uid:1234, flag:1}"), QStringLiteral("click|{uid:1234, flag:0}")}));
        // The action line of a praise has empty braces; the praised user appears in the event
        // record alone.
        QCOMPARE(logs.actions(QStringLiteral("click_praise")), QStringList({QStringLiteral("click|{}")}));
        // The count runs from construction in the teacher role, and a praise stops it until it is
        // restarted.
        QVERIFY(!bar.encourageTimer()->isActive());
    }

    void teacherMicrophoneFailureRollsBack()
    {
        // The own microphone's switch the window hands over refuses the call, as the proxy without an engine.
        useRole(m_tmp.path(), false, QStringLiteral("900"), SignedIn::Both);
        pelto::test::ActionEventLogFiles logs;
        pelto::test::MessageCapture capture;
        WidgetVideoToolTeacherRole bar(pelto::test::programCapabilities());
        bar.setUserInfo(member(QStringLiteral("900"), 2));
        QList<bool> asked;
        // The function notes what was asked for and returns 3, which the bar takes as a refusal.
        bar.setLocalAudioSwitch([&asked](bool enabled) {
            asked << enabled;
            return 3;
        });
        auto *button = static_cast<QPushButton *>(child(&bar, "btnAudio"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(asked, QList<bool> {false});
        // After the refusal the bar goes back to its state before the click: audio still counts as
        // enabled and the button is unchecked.
        QVERIFY(bar.getAudioEnableStatus());
        QVERIFY(!button->isChecked());
        QVERIFY(capture.contains(QStringLiteral("microphone switch(0) failed")));
        // The press is recorded with the state that was asked for, even though the microphone did
        // not change. The same holds for the event below.
        QCOMPARE(logs.actions(QStringLiteral("click_teacher_mute_audio")),
            QStringList({QStringLiteral("click|{uid:900, flag:0}")}));
        QCOMPARE(logs.eventBodies().size(), 1);
    }

    void encourageCount()
    {
        useRole(m_tmp.path(), false, QStringLiteral("900"), SignedIn::Both);
        // The begin time is in seconds and the clock takes milliseconds, so 990 * 1000 lies ten
        // seconds before the begin. A zero offset keeps the two directly comparable.
        AppContext::instance()->setClassBeginTime(1000);
        AppContext::instance()->setTimeOffset(0);
        pelto::test::FakeClock &clock = pelto::test::TestServices::clock();
        clock.set(990 * 1000);
        WidgetVideoToolStudentRole bar(pelto::test::programCapabilities(), nullptr);
        QSignalSpy tip(&bar, &WidgetVideoToolStudentRole::signal_notifyToShowPriseTip);
        QVERIFY(bar.encourageTimer()->isActive());
        for (int i = 0; i < 20; ++i)
            bar.waitForEncourageTimeout(); // before the begin: no count
        QCOMPARE(bar.encourageCount(), 0);
        // The clock now stands exactly at the begin, which already counts as begun.
        clock.set(1000 * 1000);
        // A timeout adds one to the count and the tip is due at 300, five minutes at one per
        // second. 299 calls must stay silent; the next one sends the tip and stops the timer.
        for (int i = 0; i < 299; ++i)
            bar.waitForEncourageTimeout();
        QCOMPARE(tip.size(), 0);
        bar.waitForEncourageTimeout();
        QCOMPARE(tip.size(), 1);
        QVERIFY(!bar.encourageTimer()->isActive());
        // A praise starts the count again from zero.
        bar.restartEncourageTimer();
        // Leaves a half-finished count of 150 for the praise to end. If it were carried over, the
        // 299 calls below would pass 300 and send a tip too early.
        for (int i = 0; i < 150; ++i)
            bar.waitForEncourageTimeout();
        bar.on_btnPraise_clicked();
        bar.restartEncourageTimer();
        for (int i = 0; i < 299; ++i)
            bar.waitForEncourageTimeout();
        QCOMPARE(tip.size(), 1);
        bar.waitForEncourageTimeout();
        QCOMPARE(tip.size(), 2);
    }
};

PELTO_QTEST_MAIN(TestVideoToolBars)
#include "tst_videotoolbars.moc"
