// The micro-class window with its embedded player, and the preview players: a scripted player back-end,
// a local HTTPS server for the watched report, and the event and action logs in temporary files.
#include "core/Paths.h"
#include "media/MicroClassVideoPlayerWidget.h"
#include "media/MicroClassWidget.h"
#include "media/PeltoVideoPlayer.h"
#include "media/ReviewMaterialWidget.h"
#include "media/WidgetPlayerTool.h"
#include "net/BaseEntity.h"
#include "net/HttpUtil.h"
#include "platform/media/AVPlayer.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeAVPlayerBackend.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "whiteboard/WidgetWhiteBoard.h"
#include "widgets/MessageBoxGate.h"
#include "widgets/StyleSheetHelper.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>

using namespace pelto::test;

namespace {

const QString kVideoUrl = QStringLiteral("https://127.0.0.1:1/micro/zoo.mp4");
const QString kReportPath = QStringLiteral("/PTV1/PcStudents/saveMakeUpEvents");

// A downloaded copy, so the player reads a local file and reaches no address.
QString putLocal(const QString &url)
{
    // The path comes from the same function that the player test compares with loadedFile(), so
    // the copy lies where the player looks for a downloaded video.
    QDir().mkpath(downloadResourceDir());
    const QString path = localFilePathForUrl(url, downloadResourceDir());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("media bytes the scripted back-end does not decode");
    return path;
}

// The status is a text: "0" is a lesson not yet reported as watched and "1" one that is, which
// decides whether pressing play arms the report timer. The id ends up as class_id in the report
// and as "room" in the leave event.
BookedCourseDetail lesson(
    const QString &status, const QString &id = QStringLiteral("50321"), const QString &mid = QStringLiteral("701"))
{
    BookedCourseDetail detail;
    detail.id = id;
    detail.micro_lesson_status = status;
    detail.materials.mid = mid;
    detail.materials.mname = QStringLiteral("Unit 1: Animals");
    return detail;
}

// Without a video the list stays empty, which is a valid answer that the window has to cope with.
MicroClassInfoEntity info(bool withVideo = true)
{
    MicroClassInfoEntity entity;
    entity.title = QStringLiteral("Animals");
    entity.description = QStringLiteral("Watch the animals again.");
    if (withVideo)
        entity.video_list = {{QStringLiteral("https://127.0.0.1:1/micro/zoo.png"), kVideoUrl}};
    return entity;
}

// Gives null when there is no player or when its back-end is not the scripted one, so callers that
// skip a check rely on the factory set in init().
FakeAVPlayerBackend *backendOf(QtAV::AVPlayer *player)
{
    return player ? qobject_cast<FakeAVPlayerBackend *>(player->backend()) : nullptr;
}

// Searches all descendants by object name and gives null if there is none. Callers use the result
// without a check, so renaming one of these widgets in the form crashes the test instead of
// failing it.
QWidget *part(QWidget *window, const char *name)
{
    return window->findChild<QWidget *>(QLatin1String(name));
}

} // namespace

class TestMicroClass : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openedForm();
    void reportTimer_data();
    void reportTimer();
    void reportResults();
    void leaveEvent_data();
    void leaveEvent();
    void layouts();
    void emptyVideoList();
    void playsAndEnds();
    void playAgainReplacesPlayer();
    void failedVideoWidget();

    void pageLabel_data();
    void pageLabel();
    void previewSeek();
    void previewReplay();
    void previewClosed();
    void toolRowsUnderTheProgramStyle();

private:
    std::unique_ptr<MicroClassWidget> openWindow(const BookedCourseDetail &detail, bool withVideo = true);

    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<ActionEventLogFiles> m_logs;
    // Texts of the message boxes the code wanted to show, collected by the handler set in init().
    QStringList m_boxes;
};

void TestMicroClass::initTestCase()
{
    trustTestCa();
}

// Prepares what the windows reach for. The back-end factory has to be set before any player is
// created, and the server has to exist before the configuration is pointed at its address.
void TestMicroClass::init()
{
    QtAV::AVPlayer::setBackendFactory([] { return std::make_unique<FakeAVPlayerBackend>(); });
    m_boxes.clear();
    // The handler records the text and answers Ok at once. A real modal box would block the test,
    // as nobody is there to close it.
    MessageBoxGate::setHandler([this](const MessageBoxGate::Request &r) {
        m_boxes << r.text;
        return QMessageBox::Ok;
    });
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
    QVERIFY(m_server->isListening());
    TestDevConfig::pointAt(m_server->baseUrl());
    // The default answer is a successful report, so a test that arms the timer and lets it fire
    // ends with the lesson marked as watched.
    m_server->reply(kReportPath, QByteArray(R"({"errorCode":200,"errorMsg":"","data":{}})"));
    m_logs = std::make_unique<ActionEventLogFiles>();
    // With the copy in place, pressing play finds a local file and starts at once.
    putLocal(kVideoUrl);
}

void TestMicroClass::cleanup()
{
    // Widgets that were released with deleteLater() are destroyed first, while the logs, the
    // server and the factory they may still use exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_logs.reset();
    MessageBoxGate::setHandler({});
    // The renderer id is static and would carry over, so the value changed by failedVideoWidget is
    // put back after each test.
    MicroClassVideoPlayerWidget::setRendererId(QtAV::VideoRendererId_Widget);
    QtAV::AVPlayer::setBackendFactory({});
    TestDevConfig::reset();
    m_server.reset();
    QDir(downloadResourceDir()).removeRecursively();
}

// Opens the window with its lesson and content already set. The caller owns it, and its
// destruction also ends any player still inside.
std::unique_ptr<MicroClassWidget> TestMicroClass::openWindow(const BookedCourseDetail &detail, bool withVideo)
{
    auto window = std::make_unique<MicroClassWidget>();
    window->setCourseDetail(detail);
    window->setMicroClassInfo(info(withVideo));
    window->show();
    return window;
}

void TestMicroClass::openedForm()
{
    auto window = openWindow(lesson(QStringLiteral("1")));
    QCOMPARE(window->windowTitle(), QStringLiteral("微课堂"));
    QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("label_2"))->text(), QStringLiteral("Unit 1: Animals"));
    // The description is shown with an indent of four spaces in front of the text from the entity.
    QCOMPARE(window->findChild<QTextEdit *>(QStringLiteral("textEdit"))->toPlainText(),
        QStringLiteral("    Watch the animals again."));
    QVERIFY(!window->hasCover());
    const QString cover = QDir(downloadResourceDir()).filePath(QStringLiteral("cover.png"));
    QImage picture(400, 100, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(cover));
    window->setCoverImage(cover);
    QVERIFY(window->hasCover());
    // Scaled into the cover area with its proportions kept.
    QCOMPARE(part(window.get(), "widget_7")->palette().brush(QPalette::Window).texture().size(), QSize(924, 231));
    // A file that cannot be loaded removes the earlier cover instead of leaving the old picture in
    // place.
    window->setCoverImage(QDir(downloadResourceDir()).filePath(QStringLiteral("missing.png")));
    QVERIFY(!window->hasCover());
}

// Pressing play twice before the report is sent must still give a single report, and a lesson that
// starts with status "1" must give none.
void TestMicroClass::reportTimer_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("reports");
    QTest::newRow("not yet watched") << "0" << 1 << 1;
    QTest::newRow("two presses, one report") << "0" << 2 << 1;
    QTest::newRow("already watched") << "1" << 2 << 0;
}

void TestMicroClass::reportTimer()
{
    QFETCH(QString, status);
    QFETCH(int, presses);
    QFETCH(int, reports);
    auto window = openWindow(lesson(status));
    // The real delay is checked before the next step replaces it with 0.
    QCOMPARE(window->reportTimer()->interval(), MicroClassWidget::kReportDelayMs);
    // Due at once: every timer a press armed has fired by the time the first answer is read.
    window->setReportDelay(0);
    for (int i = 0; i < presses; ++i)
        window->on_btnPlayer_clicked();
    // Even with a delay of 0 the timer fires only from the event loop, so it is still active right
    // after the presses.
    QCOMPARE(window->reportTimer()->isActive(), reports > 0);
    if (reports == 0) {
        // Runs the event loop once so that a timer armed by mistake would get its chance to fire
        // before the requests are counted.
        QCoreApplication::processEvents();
        QCOMPARE(m_server->requests(kReportPath).size(), 0);
        return;
    }
    // The status turns to "1" when the server's answer has been handled, so waiting for it covers
    // the timer, the request and the reply. The requests are counted after that.
    QTRY_COMPARE_WITH_TIMEOUT(window->courseDetail().micro_lesson_status, QStringLiteral("1"), 10000);
    QCOMPARE(m_server->requests(kReportPath).size(), reports);
    const HttpRecordedRequest request = m_server->requests(kReportPath).first();
    QCOMPARE(request.formValue(QStringLiteral("type")), QStringLiteral("1"));
    QCOMPARE(request.formValue(QStringLiteral("class_id")), QStringLiteral("50321"));
    // Once reported, play starts no timer.
    window->on_btnPlayer_clicked();
    QVERIFY(!window->reportTimer()->isActive());
}

// The failure is handed to the slot directly, without the server. It is written to the action log
// with its code, and the status stays "0", which is what allows a later press to try again.
void TestMicroClass::reportResults()
{
    auto window = openWindow(lesson(QStringLiteral("0")));
    window->slot_onFailure_saveMakeupEvent(BaseEntity(-8, QStringLiteral("timed out")));
    QCOMPARE(m_logs->actions(QStringLiteral("saveMakeupEvent_failure")), QStringList {"error|{code:-8}"});
    QCOMPARE(window->courseDetail().micro_lesson_status, QStringLiteral("0"));
    // After a failure a later press arms a new report.
    window->on_btnPlayer_clicked();
    QVERIFY(window->reportTimer()->isActive());
    // Closing first sends nothing.
    window->close();
    // close() has to stop the armed timer, or the report would be sent for a window that is
    // already shut.
    QVERIFY(!window->reportTimer()->isActive());
    QCoreApplication::processEvents();
    QCOMPARE(m_server->requests(kReportPath).size(), 0);
}

// Ids made up of digits are written as bare JSON numbers, other ids as quoted texts. The id a"1
// therefore needs its quote escaped, and an empty id becomes an empty text instead of leaving a
// gap that would break the JSON.
void TestMicroClass::leaveEvent_data()
{
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QString>("mid");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("attribute");
    QTest::newRow("whole numbers are bare") << "50321"
                                            << "701" << 1 << R"({"room":50321,"mid":701,"source":1})";
    QTest::newRow("make-up page") << "50321"
                                  << "701" << 2 << R"({"room":50321,"mid":701,"source":2})";
    QTest::newRow("other ids stay texts") << "a\"1"
                                          << "" << 1 << R"({"room":"a\"1","mid":"","source":1})";
}

// Closing the window has to do two things: emit one signal that carries the lesson, and write one
// leave event.
void TestMicroClass::leaveEvent()
{
    QFETCH(QString, classId);
    QFETCH(QString, mid);
    QFETCH(int, source);
    QFETCH(QString, attribute);
    auto window = std::make_unique<MicroClassWidget>();
    window->setSource(source);
    window->setCourseDetail(lesson(QStringLiteral("1"), classId, mid));
    window->show();
    QSignalSpy closed(window.get(), &MicroClassWidget::signal_microClassWidgetClosed);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btn_close")), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().value<BookedCourseDetail>().id, classId);
    const QStringList bodies = m_logs->eventBodies();
    QCOMPARE(bodies.size(), 1);
    QCOMPARE(
        bodies.first(), QStringLiteral(R"("event_id":421,"event_name":"micro_class_leave","attribute":)") + attribute);
    // The logged body is a list of members without the outer braces. They are added here to prove
    // that the escaped ids still give valid JSON.
    QVERIFY(QJsonDocument::fromJson(("{" + bodies.first() + "}").toUtf8()).isObject());
}

// Goes from the normal layout to full screen and back through the tool bar's button, and checks
// the rectangles of the window, its parts and the player each time.
void TestMicroClass::layouts()
{
    auto window = openWindow(lesson(QStringLiteral("1")));
    // Without a player both do nothing.
    const QRect before = window->geometry();
    window->slot_maxMicroVideoClass();
    QCOMPARE(window->geometry(), before);

    window->on_btnPlayer_clicked();
    MicroClassVideoPlayerWidget *player = window->playerWidget();
    QVERIFY(player);
    QVERIFY(!player->isFullScreenState());
    QCOMPARE(player->geometry(), QRect(50, 149, 924, 464));
    QPushButton *fullScreen = player->tool()->fullScreenButton();
    QVERIFY(fullScreen->isVisibleTo(player));

    QSignalSpy maximise(player, &MicroClassVideoPlayerWidget::signal_maxVideoWidget);
    QTest::mouseClick(fullScreen, Qt::LeftButton);
    QCOMPARE(maximise.count(), 1);
    QVERIFY(player->isFullScreenState());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A screen smaller than the window's minimum leaves the minimum.
    const QSize max = area.size().expandedTo(QSize(1024, 690));
    QCOMPARE(window->size(), max);
    const int w = window->width();
    const int h = window->height();
    QCOMPARE(part(window.get(), "widget")->geometry(), QRect(1, 1, w - 2, 38));
    // The frame is 1 pixel wide and the top row 38 high, so the content begins at y = 39 and loses
    // 39 pixels at the top and 1 at the bottom, which makes h - 40.
    QCOMPARE(part(window.get(), "widget_2")->geometry(), QRect(1, 39, w - 2, h - 40));
    QCOMPARE(player->geometry(), QRect(0, 0, w - 2, h - 40));
    // The picture keeps 2 pixels free on each side of the player. For a window of 1920 x 1080 the
    // player is 1918 x 1040, the picture 1914 x 1036, and the 44 pixel tool bar starts at y = 992.
    QCOMPARE(player->videoWidget()->geometry(), QRect(0, 0, w - 6, h - 44));
    // The tool bar runs along the bottom of the picture, not across it.
    QCOMPARE(player->tool()->geometry(), QRect(0, h - 44 - 44, w - 6, 44));
    for (const char *name : {"widget_4", "widget_5", "widget_6"})
        QVERIFY2(part(window.get(), name)->isHidden(), name);

    QSignalSpy normal(player, &MicroClassVideoPlayerWidget::signal_minVideoWidget);
    QTest::mouseClick(fullScreen, Qt::LeftButton);
    QCOMPARE(normal.count(), 1);
    QVERIFY(!player->isFullScreenState());
    // Back at the normal size the window is centred: an available area of 1920 x 1080 puts it at
    // 448, 195.
    QCOMPARE(window->geometry(), QRect((area.width() - 1024) / 2, (area.height() - 690) / 2, 1024, 690));
    QCOMPARE(player->geometry(), QRect(50, 149, 924, 464));
    QCOMPARE(player->videoWidget()->geometry(), QRect(2, 2, 920, 460));
    QCOMPARE(player->tool()->geometry(), QRect(0, 460 - 44, 920, 44));
    // Leaving full screen shows the two other parts again, but widget_4 has to stay hidden as long
    // as a player exists, or it would come back during playback.
    QVERIFY(part(window.get(), "widget_4")->isHidden());
    QVERIFY(part(window.get(), "widget_5")->isVisible());
    QVERIFY(part(window.get(), "widget_6")->isVisible());
}

// The lesson is not yet watched, so a press would normally arm the report. With nothing to play
// there must be no player and no report either, and widget_4 stays in view.
void TestMicroClass::emptyVideoList()
{
    auto window = openWindow(lesson(QStringLiteral("0")), false);
    // The expected warning has to be announced before the click. Qt Test also fails the test if
    // the message never comes.
    QTest::ignoreMessage(QtWarningMsg, "micro class: no video to play");
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btn_play")), Qt::LeftButton);
    QVERIFY(!window->playerWidget());
    QVERIFY(!window->reportTimer()->isActive());
    QVERIFY(part(window.get(), "widget_4")->isVisible());
}

void TestMicroClass::playsAndEnds()
{
    auto window = openWindow(lesson(QStringLiteral("1")));
    window->on_btnPlayer_clicked();
    // The window deletes the player by itself, so a QPointer is used: it turns null when the
    // object is destroyed, where a plain pointer would dangle.
    QPointer<MicroClassVideoPlayerWidget> player = window->playerWidget();
    QVERIFY(player);
    QCOMPARE(window->currentVideoUrl(), kVideoUrl);
    QVERIFY(part(window.get(), "widget_4")->isHidden());
    FakeAVPlayerBackend *backend = backendOf(player->player());
    QVERIFY(backend);
    QVERIFY(backend->running());
    QCOMPARE(backend->loadedFile(), localFilePathForUrl(kVideoUrl, downloadResourceDir()));
    // Playback has really started, so the fallback timer must not be left running.
    QVERIFY(!player->fallbackTimer()->isActive());

    // The slider and the times follow the video.
    backend->advance(3000);
    WidgetPlayerTool *tool = player->tool();
    QVERIFY(tool->slider()->value() > 0);
    QCOMPARE(tool->currentTimeLabel()->text(), QStringLiteral("00:03"));
    QCOMPARE(tool->endTimeLabel()->text(), QStringLiteral("01:00"));

    // Pause and play again from the tool bar.
    QTest::mouseClick(tool->playButton(), Qt::LeftButton);
    QVERIFY(player->player()->isPaused());
    QTest::mouseClick(tool->playButton(), Qt::LeftButton);
    QVERIFY(!player->player()->isPaused());
    QVERIFY(player->player()->isPlaying());

    // The end gives the cover back; the player goes once its handlers returned.
    backend->advance(60000);
    QVERIFY(!window->playerWidget());
    QVERIFY(part(window.get(), "widget_4")->isVisible());
    QVERIFY(part(window.get(), "widget_5")->isVisible());
    QVERIFY(player);
    // Deferred deletes are not handled while the test function runs without an event loop, so they
    // are sent explicitly. This shows that the player was released with deleteLater() and not
    // deleted inside its own signal.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(player.isNull());
}

// A second press while a video is playing puts a new player in place of the first. The old one is
// released later, so for a moment both exist.
void TestMicroClass::playAgainReplacesPlayer()
{
    auto window = openWindow(lesson(QStringLiteral("1")));
    window->on_btnPlayer_clicked();
    QPointer<MicroClassVideoPlayerWidget> first = window->playerWidget();
    window->on_btnPlayer_clicked();
    QPointer<MicroClassVideoPlayerWidget> second = window->playerWidget();
    QVERIFY(second);
    // The first player has not been destroyed yet, so the two addresses are bound to differ if a
    // new player was made.
    QVERIFY(second != first);
    QVERIFY(second->isVisible());
    QVERIFY(part(window.get(), "widget_4")->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(first.isNull());
    QCOMPARE(window->findChildren<MicroClassVideoPlayerWidget *>().size(), 1);
    // Closing the window ends the player and gives the cover back first.
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btn_close")), Qt::LeftButton);
    QVERIFY(!window->playerWidget());
}

void TestMicroClass::failedVideoWidget()
{
    // With renderer id 0 the video widget cannot be created. The window has to show one message,
    // drop the half-made player and bring widget_4 back, as if play had not been pressed.
    MicroClassVideoPlayerWidget::setRendererId(0);
    auto window = openWindow(lesson(QStringLiteral("1")));
    window->on_btnPlayer_clicked();
    QCOMPARE(m_boxes, QStringList {"视频播放器创建失败,请关闭重试"});
    QVERIFY(!window->playerWidget());
    QVERIFY(part(window.get(), "widget_4")->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The failed player must also be gone from the window's children, not just from
    // playerWidget().
    QCOMPARE(window->findChildren<MicroClassVideoPlayerWidget *>().size(), 0);
}

// ---- the preview players ----

void TestMicroClass::pageLabel_data()
{
    // The page is padded to two digits but the total is not, so page 1 of 5 reads 01/5.
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("text");
    QTest::newRow("first of five") << 1 << 5 << "01/5";
    QTest::newRow("third of twelve") << 3 << 12 << "03/12";
    QTest::newRow("tenth of twelve") << 10 << 12 << "10/12";
}

void TestMicroClass::pageLabel()
{
    QFETCH(int, page);
    QFETCH(int, total);
    QFETCH(QString, text);
    ReviewMaterialWidget viewer;
    QCOMPARE(viewer.windowTitle(), QStringLiteral("电子教材"));
    QVERIFY(viewer.whiteBoard());
    QVERIFY(viewer.whiteBoard()->isPreviewMode());
    // The signal is emitted in place of the white board, so no document has to be loaded to test
    // the label.
    emit viewer.whiteBoard()->returnPageNum(page, total);
    QCOMPARE(viewer.pageLabel()->text(), text);
    QSignalSpy closed(&viewer, &ReviewMaterialWidget::SingalClosed);
    QTest::mouseClick(viewer.findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
}

// The preview slider counts whole seconds: 60000 ms gives a maximum of 60, position 2000 gives 2,
// and moving it to 30 has to seek to 30000 ms.
void TestMicroClass::previewSeek()
{
    PeltoVideoPlayer window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Pelto视频播放"));
    const QString file = putLocal(QStringLiteral("https://127.0.0.1:1/preview/a.mp4"));
    // Stopped: the slider does not seek.
    window.seekBySlider(5);
    // The journal is joined into one text so that a seek to any position would be found, not just
    // one exact entry.
    QVERIFY(!backendOf(window.player())->journal().join(',').contains(QLatin1String("seek")));
    window.openUrl(file);
    FakeAVPlayerBackend *backend = backendOf(window.player());
    QVERIFY(backend->running());
    backend->advance(2000);
    QCOMPARE(window.slider()->maximum(), 60);
    QCOMPARE(window.slider()->value(), 2);
    QCOMPARE(window.currentTimeLabel()->text(), QStringLiteral("00:02"));
    QCOMPARE(window.endTimeLabel()->text(), QStringLiteral("01:00"));
    window.seekBySlider(30);
    QVERIFY(backend->journal().contains(QStringLiteral("seek(30000)")));
    // Paused still counts as playing.
    QTest::mouseClick(window.playButton(), Qt::LeftButton);
    QVERIFY(window.player()->isPaused());
    window.seekBySlider(10);
    QVERIFY(backend->journal().contains(QStringLiteral("seek(10000)")));
}

// At the end the window puts the slider and the time back to zero but keeps the file, so the play
// button can start it again without another openUrl().
void TestMicroClass::previewReplay()
{
    PeltoVideoPlayer window;
    const QString file = putLocal(QStringLiteral("https://127.0.0.1:1/preview/b.mp4"));
    window.openUrl(file);
    FakeAVPlayerBackend *backend = backendOf(window.player());
    backend->advance(60000);
    QVERIFY(!window.player()->isPlaying());
    QCOMPARE(window.slider()->value(), 0);
    QCOMPARE(window.currentTimeLabel()->text(), QStringLiteral("00:00"));
    QTest::mouseClick(window.playButton(), Qt::LeftButton);
    QVERIFY(window.player()->isPlaying());
    QCOMPARE(window.player()->position(), 0);
    // The first "play" entry comes from openUrl() and the second from the button. Both are in the
    // same journal because the player keeps its back-end.
    QCOMPARE(backend->journal().count(QStringLiteral("play")), 2);
}

void TestMicroClass::previewClosed()
{
    const QString missing = QDir(downloadResourceDir()).filePath(QStringLiteral("never.mp4"));
    // WA_DeleteOnClose makes the window delete itself, so it has to live on the heap, and the
    // QPointer shows when it is gone.
    QPointer<PeltoVideoPlayer> window = new PeltoVideoPlayer;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QTest::ignoreMessage(QtCriticalMsg, "Open video url is empty.");
    // An empty address is refused with a critical message and leaves the player stopped.
    window->openUrl(QString());
    QVERIFY(!window->player()->isPlaying());
    window->openUrl(missing);
    QSignalSpy closed(window.data(), &PeltoVideoPlayer::signal_Closed);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    // The closed signal carries the address given last, even though that file does not exist and
    // never played.
    QCOMPARE(closed.first().first().toString(), missing);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window.isNull());
}

// Checks two rows with the program's style sheet applied, since its sizes and pictures change what
// the widgets look like on their own.
void TestMicroClass::toolRowsUnderTheProgramStyle()
{
    qApp->setStyleSheet(StyleSheetHelper::readSheet(QStringLiteral(":/qss/main.qss")));
    // The sheet applies to the whole application. The guard removes it even when a failing QVERIFY
    // returns early, so later tests are not affected.
    const auto unstyled = qScopeGuard([] { qApp->setStyleSheet(QString()); });

    // The preview player's row fits its window: the slider ends before the times, the times before the
    // full-screen button, and that button inside the row.
    PeltoVideoPlayer preview;
    preview.show();
    // The geometries below are final only after the window has been shown and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    auto *fullScreen = preview.findChild<QPushButton *>(QStringLiteral("btnShowMaximmum"));
    QVERIFY(fullScreen);
    QWidget *row = fullScreen->parentWidget();
    // Positions are relative to the parent widget, so left and right can be compared directly for
    // widgets in the same row.
    QVERIFY(preview.slider()->geometry().right() < preview.currentTimeLabel()->geometry().left());
    QVERIFY(preview.endTimeLabel()->geometry().right() < fullScreen->geometry().left());
    QVERIFY(fullScreen->geometry().right() < row->width());

    // The micro-class window's styles for its name row stop there: the tool bar's "/" is plain text,
    // without the name row's tag picture behind it.
    auto window = openWindow(lesson(QStringLiteral("1")));
    window->on_btnPlayer_clicked();
    QVERIFY(window->playerWidget());
    auto *slash = window->playerWidget()->tool()->findChild<QLabel *>(QStringLiteral("label"));
    QVERIFY(slash);
    QCOMPARE(slash->text(), QStringLiteral("/"));
    // The label is drawn into an image because a background picture taken from a style sheet is
    // visible in the pixels but not in the label's text or properties.
    const QImage picture = slash->grab().toImage();
    int orange = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            // A pixel counts as orange with red above 200, green from 61 to 159 and blue below 80.
            // For example 255, 130, 40 counts, while white fails on green and blue.
            orange += c.red() > 200 && c.green() > 60 && c.green() < 160 && c.blue() < 80 ? 1 : 0;
        }
    }
    QCOMPARE(orange, 0);
}

PELTO_QTEST_MAIN(TestMicroClass)
#include "tst_microclass.moc"
