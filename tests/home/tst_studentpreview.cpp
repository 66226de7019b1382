// The old lesson preview window against a local HTTPS server: its tabs by material, the overview rows, voice
// clips on a recording player (and fetched from the server), video players by address, page counters and the
// enlarged viewer, the heartbeat to the log service, closing by source, and the first-use guide with its
// settings keys.
#include "core/ConfigFile.h"
#include "home/CourseContentItem.h"
#include "home/PreviewAudioItem.h"
#include "home/PreviewClipPlayer.h"
#include "home/PreviewVideoItem.h"
#include "home/StudentPreview.h"
#include "home/StudyGuidWidget.h"
#include "media/PeltoVideoPlayer.h"
#include "media/ReviewMaterialWidget.h"
#include "net/HttpMgr.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "platform/media/AVPlayer.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/FakeAVPlayerBackend.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestPdf.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "whiteboard/WidgetWhiteBoard.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::FakeAVPlayerBackend;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

// Drives one StudentPreview window at a time through emitted list signals, button clicks and
// direct slot calls, then checks what comes out: widget state, calls on the recorded player,
// requests seen by the server, event log bodies and stored settings. initTestCase installs both
// fake player factories once, before any window exists. init then gives each test run, meaning
// each data row, a new log capture, server and configuration, and cleanup takes them down again.
// Most tests take the full set from allMaterials, drop or change a part and pass it to makeWindow.
// Downloads and deferred deletes need the event loop, so those results are awaited with QTRY
// macros, while the rest is checked at once.
const QString kTrackPath = QStringLiteral("/logstores/pelto-platform-log/track");

// Records what the window asks of its clip player; the end of a clip comes when a test says.
class RecordingClipPlayer : public PreviewClipPlayer
{
public:
    using PreviewClipPlayer::PreviewClipPlayer;
    // Plain recording: the last volume is kept, and nothing is sent to any sound device.
    void setVolume(int v) override { volume = v; }
    // Appends instead of replacing, so media.size() counts how often a clip was loaded and tests
    // can tell a new start from a stop.
    void setMedia(const QString &filePath) override { media << filePath; }
    // The state changes before play() returns, so a test can check it right after the click
    // without waiting.
    void play() override { setState(platform::ISoundPlayer::PlayingState); }
    void stop() override { setState(platform::ISoundPlayer::StoppedState); }
    // Stores the state before emitting, so a slot that reads the player sees the new value.
    // Setting the same state again is silent: stop() on a stopped player emits nothing. Tests call
    // this directly to imitate a clip that runs out.
    void setState(platform::ISoundPlayer::State next)
    {
        if (next == state)
            return;
        state = next;
        emit stateChanged(state);
    }

    // Starts outside the range a test expects, so finding 100 later proves that the window set it.
    int volume = -1;
    QStringList media;
    platform::ISoundPlayer::State state = platform::ISoundPlayer::StoppedState;
};

// Encodes a small picture in memory for the cover download. The buffer must be open for writing
// before save(), or bytes would stay empty.
QByteArray pngBytes()
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A log body holds the members of a JSON object without the outer braces, so they are added before
// parsing. A body that does not parse gives an empty object, and the comparisons that follow then
// fail.
QJsonObject parsedEvent(const QString &body)
{
    return QJsonDocument::fromJson(("{" + body + "}").toUtf8()).object();
}

} // namespace

// QtTest runs the private slots in the order they are declared, with init and cleanup around each
// data row. A slot ending in _data fills the table for the slot of the same name.
class TestStudentPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tabs_data();
    void tabs();
    void overviewRows();
    void wordBreaks_data();
    void wordBreaks();
    void sentenceRow();

    void audioClicks();
    void tabSwitchStopsAudio();
    void naturalEnd();
    void remoteVoiceFetchedOnce();

    void videoPlayers();
    void videoCovers();
    void pageCountersAndEnlarge();

    void heartbeat_data();
    void heartbeat();
    void close_data();
    void close();

    void guideSteps();
    void guideKeys();

private:
    // The defaults suit tests that do not care about closing: a numeric class id, which events
    // carry as a number, and a source for which the window closes by itself.
    StudentPreview *makeWindow(
        const OldPreviewMaterials &materials, int source = 3, const QString &classId = QStringLiteral("50190"));
    OldPreviewMaterials allMaterials() const;
    QStringList events(int id) const;
    RecordingClipPlayer *player(StudentPreview *window) const;

    // Lives as long as the test object, so the PDF written once in initTestCase stays readable for
    // every init.
    QTemporaryDir m_files;
    QString m_pdfPath;
    std::unique_ptr<ActionEventLogFiles> m_logs;
    std::unique_ptr<LocalHttpServer> m_server;
    // A guarded pointer, because the window can delete itself on close. It then turns null, which
    // makes the delete in makeWindow and cleanup harmless and gives tests something to wait for.
    QPointer<StudentPreview> m_window;
};

void TestStudentPreview::initTestCase()
{
    // Comes before init starts the first HTTPS server, so the test certificate is accepted from
    // the first request on.
    pelto::test::trustTestCa();
    // A failed check here stops the whole run, since no test could work without the directory and
    // the PDF.
    QVERIFY(m_files.isValid());
    m_pdfPath = m_files.filePath(QStringLiteral("lesson.pdf"));
    // Four pages: the counters such as 01/4 and the wait for pageCount() == 4 depend on this
    // number.
    QVERIFY(pelto::test::writeTestPdf(m_pdfPath, QVector<QSizeF>(4, QSizeF(400, 300))));
    // Has to be in place before a window makes its clip player, because player() casts to the
    // recording type without checking. The new player belongs to the parent passed in.
    PreviewClipPlayer::setFactoryForTesting([](QObject *parent) { return new RecordingClipPlayer(parent); });
    // The video addresses used here lead to no running server, so the players get a fake backend
    // instead of a real one.
    QtAV::AVPlayer::setBackendFactory([] { return std::make_unique<FakeAVPlayerBackend>(); });
}

void TestStudentPreview::init()
{
    // The order of the steps matters: the configuration needs the server's base address, and
    // HttpMgr is initialised only after the configuration points at that server.
    m_logs = std::make_unique<ActionEventLogFiles>();
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    QFile pdf(m_pdfPath);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray pdfBytes = pdf.readAll();
    // Both addresses serve the same bytes, so both boards end up with four pages while their
    // addresses stay distinct.
    m_server->reply(QStringLiteral("/files/teaching.pdf"), HttpCannedAnswer::file(pdfBytes));
    m_server->reply(QStringLiteral("/files/class.pdf"), HttpCannedAnswer::file(pdfBytes));
    m_server->reply(QStringLiteral("/files/cover.png"), HttpCannedAnswer::file(pngBytes()));
    // Not real audio. The recording player never decodes it, and remoteVoiceFetchedOnce compares
    // the saved file with these bytes.
    m_server->reply(QStringLiteral("/files/song.mp3"), HttpCannedAnswer::file(QByteArray("ID3 a short song")));
    m_server->reply(kTrackPath, QByteArray("{}"));
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    HttpMgr::instance()->init();
}

void TestStudentPreview::cleanup()
{
    // The window goes first, while the server and HttpMgr it may still be using exist. Deleting
    // null is fine when a test has already closed it.
    delete m_window.data();
    // Video players and the enlarged viewer are separate top-level windows, so any that a test
    // left open are removed here and cannot leak into the next one.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<PeltoVideoPlayer *>(top) || qobject_cast<ReviewMaterialWidget *>(top))
            delete top;
    }
    // Open connections are dropped before HttpMgr is reset, and the server object itself goes only
    // after its client is gone.
    m_server->closeConnections();
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
    m_logs.reset();
}

// Shows the window only after the materials are set, so a test gets it with its tabs and lists
// already filled. Any pointer into an earlier window is dangling after this call.
StudentPreview *TestStudentPreview::makeWindow(const OldPreviewMaterials &materials, int source, const QString &classId)
{
    // One window at a time: a test that makes a second one is done with the first.
    delete m_window.data();
    auto *window = new StudentPreview;
    // Closing the window also destroys it, but through a deferred delete. Tests therefore wait for
    // m_window to become null instead of checking straight after the click.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setCourseInfo(classId, materials, source);
    window->show();
    m_window = window;
    return window;
}

// The full set, from which tests remove what they do not want. It reads addresses from m_server,
// so it works only between init and cleanup.
OldPreviewMaterials TestStudentPreview::allMaterials() const
{
    OldPreviewMaterials m;
    m.mid = QStringLiteral("701");
    // An odd number of words on purpose: three words make two pair rows, the second with an empty
    // right half.
    m.vocabulary = {QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("bird")};
    m.sentence = {QStringLiteral("I see a cat.")};
    m.tips = {QStringLiteral("Say each word twice."), QStringLiteral("Point at the pictures.")};
    m.prev_mdl = m_server->url(QStringLiteral("/files/teaching.pdf"));
    // The second address stays set when tabs clears prev_mdl, and the teaching tab is still
    // expected to be gone; so prev_mdl alone decides.
    m.prev_bdl = m.prev_mdl;
    m.mainurl = m_server->url(QStringLiteral("/files/class.pdf"));
    m.backurl = m.mainurl;
    // Local paths to files that are never written. They are handed to the player as they are, with
    // no download, and the recorder only notes them.
    m.voices = {m_files.filePath(QStringLiteral("a.mp3")), m_files.filePath(QStringLiteral("b.mp3"))};
    // The second value of each pair is the cover address; empty means the video has none.
    m.videos = {{QStringLiteral("https://127.0.0.1:1/zoo.mp4"), QString()},
        {QStringLiteral("https://127.0.0.1:1/farm.mp4"), QString()}};
    return m;
}

// Finds events by plain text, so the body must have no space after the colon and another member
// after the id. The comma closes the number: a search for 42 does not match "event_id":423, by
// accident.
QStringList TestStudentPreview::events(int id) const
{
    return m_logs->eventBodies().filter(QStringLiteral("\"event_id\":%1,").arg(id));
}

// Null until the first click on an audio tile, as the window makes its player only then. The
// unchecked cast holds because of the factory set in initTestCase.
RecordingClipPlayer *TestStudentPreview::player(StudentPreview *window) const
{
    return static_cast<RecordingClipPlayer *>(window->clipPlayer());
}

// ---- tabs and the overview ----

void TestStudentPreview::tabs_data()
{
    // The drop column names the materials to remove, tabs lists the object names expected from
    // left to right, and kind is what tabKind() should report for the tab on view.
    QTest::addColumn<QStringList>("drop");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<int>("kind");
    const QStringList all {
        "CourseOverviewTab", "TeachingMaterialTab", "AudioContentTab", "VideoContentTab", "ClassMaterialTab"};
    QTest::newRow("everything") << QStringList() << all << int(StudentPreview::CourseOverviewKind);
    QTest::newRow("only the class material")
        << QStringList {"overview", "prev_mdl", "voices", "videos"} << QStringList {"ClassMaterialTab"}
        << int(StudentPreview::ClassMaterialKind);
    QTest::newRow("no voices, no teaching material")
        << QStringList {"voices", "prev_mdl"}
        << QStringList {"CourseOverviewTab", "VideoContentTab", "ClassMaterialTab"}
        << int(StudentPreview::CourseOverviewKind);
    // With the overview gone the next tab moves up to index 0, so the kind has to follow the tab's
    // identity and not its position.
    QTest::newRow("no overview: the teaching material is on view")
        << QStringList {"overview"} << QStringList(all.mid(1)) << int(StudentPreview::TeachingMaterialKind);
    // With no tab at all the kind still reads as the overview, the value for a window where
    // nothing was selected.
    QTest::newRow("nothing") << QStringList {"overview", "prev_mdl", "voices", "videos", "mainurl"} << QStringList()
                             << int(StudentPreview::CourseOverviewKind);
}

void TestStudentPreview::tabs()
{
    QFETCH(QStringList, drop);
    QFETCH(QStringList, tabs);
    QFETCH(int, kind);
    OldPreviewMaterials m = allMaterials();
    // The overview draws on three lists, so all of them are emptied to make its tab disappear.
    if (drop.contains("overview")) {
        m.vocabulary.clear();
        m.sentence.clear();
        m.tips.clear();
    }
    if (drop.contains("prev_mdl"))
        m.prev_mdl.clear();
    if (drop.contains("voices"))
        m.voices.clear();
    if (drop.contains("videos"))
        m.videos.clear();
    if (drop.contains("mainurl"))
        m.mainurl.clear();
    StudentPreview *w = makeWindow(m);
    QCOMPARE(w->windowTitle(), QStringLiteral("学习资料"));
    QCOMPARE(w->size(), QSize(1024, 690));
    QCOMPARE(w->tabNames(), tabs);
    QCOMPARE(w->tabKind(), kind);
    // The count matches too, so a tab without material is really absent and not just disabled.
    QCOMPARE(w->tabWidget()->count(), tabs.size());
    // An empty tab widget has the current index -1, so this is checked only when there are tabs.
    if (!tabs.isEmpty())
        QCOMPARE(w->tabWidget()->currentIndex(), 0);
    // Each list is filled from its own material: two entries from allMaterials, or none when that
    // material was dropped.
    QCOMPARE(w->audioList()->count(), drop.contains("voices") ? 0 : 2);
    QCOMPARE(w->videoList()->count(), drop.contains("videos") ? 0 : 2);
    // The tabs are icons of a fixed cell.
    if (!tabs.isEmpty())
        QCOMPARE(w->tabWidget()->tabBar()->tabRect(0).size(), QSize(172, 110));
}

void TestStudentPreview::overviewRows()
{
    // Built by hand without any address, so no download runs and only the overview has content.
    OldPreviewMaterials m;
    m.mid = QStringLiteral("701");
    m.vocabulary = {QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("bird")};
    m.sentence = {QStringLiteral("I see a cat.")};
    m.tips = {QStringLiteral("Say each word twice."), QStringLiteral("Point at the pictures.")};
    StudentPreview *w = makeWindow(m);
    QListWidget *list = w->courseList();
    // Two pairs (the last with an empty second word), one sentence, four padding rows, the badge and the tips.
    QCOMPARE(list->count(), 3 + 3 + 2);
    // Copies the list pointer, so it stays tied to the first window and must not be called once
    // makeWindow has replaced that window. Rows that hold another kind of widget, or none, give
    // null.
    auto row = [list](int i) { return qobject_cast<CourseContentItem *>(list->itemWidget(list->item(i))); };
    QCOMPARE(row(0)->firstLabel()->text(), QStringLiteral("cat"));
    QCOMPARE(row(0)->secondLabel()->text(), QStringLiteral("dog"));
    QCOMPARE(row(0)->badge(), QStringLiteral("word"));
    QCOMPARE(row(1)->firstLabel()->text(), QStringLiteral("bird"));
    QCOMPARE(row(1)->secondLabel()->text(), QString());
    // Just the first word row carries the badge; later rows of the same block say none.
    QCOMPARE(row(1)->badge(), QStringLiteral("none"));
    QCOMPARE(row(2)->firstLabel()->text(), QStringLiteral("I see a cat."));
    QCOMPARE(row(2)->badge(), QStringLiteral("sentence"));
    // A sentence uses the first label alone, so the second is hidden and not merely empty.
    QVERIFY(row(2)->secondLabel()->isHidden());
    // Rows 3 to 5 hold no widget, just a size hint. Three content rows plus these three make six,
    // which puts the badge at row 6 and the tips at row 7.
    for (int i = 3; i < 6; ++i) {
        QVERIFY(!list->itemWidget(list->item(i)));
        QCOMPARE(list->item(i)->sizeHint(), QSize(663, 40));
    }
    auto *badge = qobject_cast<QLabel *>(list->itemWidget(list->item(6)));
    QVERIFY(badge && !badge->pixmap(Qt::ReturnByValue).isNull());
    auto *tips = qobject_cast<QLabel *>(list->itemWidget(list->item(7)));
    QVERIFY(tips);
    // A newline follows every tip, the last one included.
    QCOMPARE(tips->text(), QStringLiteral("Say each word twice.\nPoint at the pictures.\n"));
    QCOMPARE(tips->width(), list->width() - 15);

    // Two rows: four padding rows before the tips.
    m.vocabulary = {QStringLiteral("red"), QStringLiteral("blue")};
    // The call deletes the first window and its list, so list has to be read again before use. One
    // word pair and one sentence give two content rows, and four padding rows again bring the
    // total to six.
    w = makeWindow(m);
    list = w->courseList();
    QCOMPARE(list->count(), 2 + 4 + 2);
    for (int i = 2; i < 6; ++i)
        QCOMPARE(list->item(i)->sizeHint(), QSize(663, 40));
    QCOMPARE(list->itemWidget(list->item(6))->objectName(), QStringLiteral("labLearningSecrets"));
    QCOMPARE(list->itemWidget(list->item(7))->objectName(), QStringLiteral("labLearningTips"));

    // No tips: no tip rows.
    m.tips.clear();
    // Two content rows and four padding rows remain: the padding does not depend on there being
    // tips.
    w = makeWindow(m);
    QCOMPARE(w->courseList()->count(), 6);
}

void TestStudentPreview::wordBreaks_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("shown");
    // Exactly at the limit. The rows below add to this word to pass it by one character and then
    // by many.
    const QString w22(22, QLatin1Char('a'));
    QTest::newRow("22 characters stay whole") << w22 << w22;
    QTest::newRow("23 characters break at 22") << w22 + "b" << w22 + "\nb";
    // 22 and 38 characters make 60. The rest goes onto the second line whole, although it is
    // itself longer than 22.
    QTest::newRow("60 characters get one break")
        << w22 + QString(38, QLatin1Char('c')) << w22 + "\n" + QString(38, QLatin1Char('c'));
}

void TestStudentPreview::wordBreaks()
{
    QFETCH(QString, word);
    QFETCH(QString, shown);
    CourseContentItem item;
    // The same word on both sides shows that the two labels break by the same rule.
    item.setWordPair(word, word, false);
    QCOMPARE(item.firstLabel()->text(), shown);
    QCOMPARE(item.secondLabel()->text(), shown);
    // The taller label, within the row's minimum height.
    QCOMPARE(item.height(), qMax(30, qMax(item.firstLabel()->height(), item.secondLabel()->height())));
}

void TestStudentPreview::sentenceRow()
{
    CourseContentItem item;
    item.setSentence(QStringLiteral("I see a cat."), false);
    // One line of text fits the minimum, so the row stays at 30.
    QCOMPARE(item.height(), 30);
    QCOMPARE(item.badge(), QStringLiteral("none"));
}

// ---- audio ----

void TestStudentPreview::audioClicks()
{
    // Clicks are imitated by emitting itemClicked on the list, which needs neither the audio tab
    // in front nor a position on a tile.
    StudentPreview *w = makeWindow(allMaterials());
    QListWidget *list = w->audioList();
    auto item = [list](int i) { return qobject_cast<PreviewAudioItem *>(list->itemWidget(list->item(i))); };
    // The voice records carry no names: the tiles are numbered in list order.
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(item(i)->name(), QStringLiteral("音频 %1").arg(i + 1));
    // No player exists until a clip is wanted; the first click creates it and later clicks reuse
    // it.
    QVERIFY(!w->clipPlayer());
    emit list->itemClicked(list->item(0));
    RecordingClipPlayer *p = player(w);
    QVERIFY(p);
    QCOMPARE(p->volume, 100);
    QCOMPARE(p->media, QStringList {item(0)->voice()});
    QVERIFY(item(0)->isPlaying());

    // One click both ends the first clip and starts the second; no separate stop is needed in
    // between.
    emit list->itemClicked(list->item(1));
    QVERIFY(!item(0)->isPlaying());
    QVERIFY(item(1)->isPlaying());
    QCOMPARE(p->media.last(), item(1)->voice());
    QCOMPARE(p->state, platform::ISoundPlayer::PlayingState);
    QCOMPARE(w->currentAudioItem(), item(1));

    // The playing item again: it stops, nothing plays.
    emit list->itemClicked(list->item(1));
    QVERIFY(!item(1)->isPlaying());
    QCOMPARE(p->state, platform::ISoundPlayer::StoppedState);
    QVERIFY(!w->isAudioPlaying());
    QVERIFY(!w->currentAudioItem());
    // Still two loads, one for each tile: the click that stopped the clip loaded nothing.
    QCOMPARE(p->media.size(), 2);
}

void TestStudentPreview::tabSwitchStopsAudio()
{
    StudentPreview *w = makeWindow(allMaterials());
    QListWidget *list = w->audioList();
    auto *item = qobject_cast<PreviewAudioItem *>(list->itemWidget(list->item(0)));
    // The index is looked up by name, because positions shift when a material is missing.
    w->tabWidget()->setCurrentIndex(w->tabNames().indexOf("AudioContentTab"));
    QCOMPARE(w->tabKind(), int(StudentPreview::AudioContentKind));
    emit list->itemClicked(list->item(0));
    QVERIFY(item->isPlaying());
    // Leaving the audio tab has to clear all three records of playing: the tile's mark, the
    // window's flag with its current item, and the player's state.
    w->tabWidget()->setCurrentIndex(w->tabNames().indexOf("VideoContentTab"));
    QCOMPARE(w->tabKind(), int(StudentPreview::VideoContentKind));
    QVERIFY(!item->isPlaying());
    QVERIFY(!w->isAudioPlaying());
    QVERIFY(!w->currentAudioItem());
    QCOMPARE(player(w)->state, platform::ISoundPlayer::StoppedState);
}

void TestStudentPreview::naturalEnd()
{
    StudentPreview *w = makeWindow(allMaterials());
    QListWidget *list = w->audioList();
    auto *item = qobject_cast<PreviewAudioItem *>(list->itemWidget(list->item(0)));
    emit list->itemClicked(list->item(0));
    RecordingClipPlayer *p = player(w);
    // Imitates the clip running out: the player reports the stop itself, without a click.
    p->setState(platform::ISoundPlayer::StoppedState);
    QVERIFY(!item->isPlaying());
    // The end of the clip clears the tile's mark but leaves the window's own flag set. The next
    // click therefore takes the stopping path and loads nothing, and media stays at one entry.
    QVERIFY(w->isAudioPlaying());
    // The next click only clears; the one after plays again.
    emit list->itemClicked(list->item(0));
    QCOMPARE(p->media.size(), 1);
    QVERIFY(!w->isAudioPlaying());
    emit list->itemClicked(list->item(0));
    QCOMPARE(p->media.size(), 2);
    QVERIFY(item->isPlaying());
}

void TestStudentPreview::remoteVoiceFetchedOnce()
{
    OldPreviewMaterials m = allMaterials();
    // A web address instead of a local path, so the clip has to be downloaded before it can play.
    m.voices = {m_server->url(QStringLiteral("/files/song.mp3"))};
    StudentPreview *w = makeWindow(m);
    QListWidget *list = w->audioList();
    auto *item = qobject_cast<PreviewAudioItem *>(list->itemWidget(list->item(0)));
    emit list->itemClicked(list->item(0));
    // Shown as playing while it is fetched; it plays from the file once there.
    QVERIFY(item->isPlaying());
    // The player already exists while the download is running, but it is given no media until the
    // file is there.
    RecordingClipPlayer *p = player(w);
    // Waiting runs the event loop, which the download needs. The ten seconds are an upper limit,
    // not a fixed pause.
    QTRY_COMPARE_WITH_TIMEOUT(p->media.size(), 1, 10000);
    const QString file = p->media.first();
    QVERIFY2(!file.startsWith(QLatin1String("http")), qPrintable(file));
    QFile fetched(file);
    QVERIFY(fetched.open(QIODevice::ReadOnly));
    QCOMPARE(fetched.readAll(), QByteArray("ID3 a short song"));
    QVERIFY(item->isPlaying());
    QCOMPARE(p->state, platform::ISoundPlayer::PlayingState);

    // The first click stops the clip and the second plays it again. The second load names the same
    // saved file and the server has still seen one request, so the download was reused.
    emit list->itemClicked(list->item(0));
    emit list->itemClicked(list->item(0));
    QCOMPARE(p->media, (QStringList {file, file}));
    QCOMPARE(m_server->requests(QStringLiteral("/files/song.mp3")).size(), 1);
}

// ---- video ----

void TestStudentPreview::videoPlayers()
{
    StudentPreview *w = makeWindow(allMaterials());
    QListWidget *list = w->videoList();
    auto item = [list](int i) { return qobject_cast<PreviewVideoItem *>(list->itemWidget(list->item(i))); };
    emit list->itemClicked(list->item(0));
    // Players are kept by video address. The guarded pointer lets the test see later that the
    // window was destroyed.
    QPointer<PeltoVideoPlayer> first = w->videoPlayer(item(0)->videoUrl());
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->videoUrl(), item(0)->videoUrl());
    QVERIFY(item(0)->isCurrent());

    // The same address again: the open window comes back, no second one.
    first->showMinimized();
    emit list->itemClicked(list->item(0));
    QCOMPARE(w->videoPlayerCount(), 1);
    QCOMPARE(w->videoPlayer(item(0)->videoUrl()), first.data());
    QVERIFY(!first->isMinimized());

    emit list->itemClicked(list->item(1));
    QVERIFY(!item(0)->isCurrent());
    QVERIFY(item(1)->isCurrent());
    QCOMPARE(w->currentVideoItem(), item(1));
    // Unlike audio, a second video does not close the first: both windows stay open, and only the
    // current mark moves.
    QCOMPARE(w->videoPlayerCount(), 2);

    // Closed by its own button: forgotten, and a click opens a new one.
    QTest::mouseClick(first->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    // The player is destroyed by a deferred delete, so its pointer becomes null only once the
    // event loop runs.
    QTRY_VERIFY(first.isNull());
    QVERIFY(!w->videoPlayer(item(0)->videoUrl()));
    emit list->itemClicked(list->item(0));
    QVERIFY(w->videoPlayer(item(0)->videoUrl()));
    // The second video's window and the new one make two. A closed player still on record would
    // have made three or blocked the new one.
    QCOMPARE(w->videoPlayerCount(), 2);
}

void TestStudentPreview::videoCovers()
{
    // Three cases in one list: a cover that loads, no cover address, and a cover the server
    // answers with 404.
    OldPreviewMaterials m = allMaterials();
    m.videos = {{QStringLiteral("https://127.0.0.1:1/zoo.mp4"), m_server->url(QStringLiteral("/files/cover.png"))},
        {QStringLiteral("https://127.0.0.1:1/farm.mp4"), QString()},
        {QStringLiteral("https://127.0.0.1:1/jungle.mp4"), m_server->url(QStringLiteral("/files/missing.png"))}};
    // Registered before the window is made, because the downloads begin with the window.
    m_server->reply(QStringLiteral("/files/missing.png"), QByteArray("not found"), 404);
    StudentPreview *w = makeWindow(m);
    QListWidget *list = w->videoList();
    auto item = [list](int i) { return qobject_cast<PreviewVideoItem *>(list->itemWidget(list->item(i))); };
    QVERIFY(item(2)->coverDownload());
    // Attached before the event loop runs again, otherwise the failure could be reported before
    // anyone listens.
    QSignalSpy failed(item(2)->coverDownload(), &NetWorkDownloadReplyHolder::signal_onFailure);
    QTRY_VERIFY_WITH_TIMEOUT(item(0)->hasCover(), 10000);
    // Without an address no download is even started, which differs from the third item, where one
    // starts and fails.
    QVERIFY(!item(1)->coverDownload());
    QVERIFY(!item(1)->hasCover());
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    QVERIFY(!item(2)->hasCover());
}

// ---- pages and the enlarged viewer ----

void TestStudentPreview::pageCountersAndEnlarge()
{
    StudentPreview *w = makeWindow(allMaterials(), 3);
    // The names with _4 belong to the class material board and the plain ones to the teaching
    // board. The wait below uses isHidden() and not isVisible(), because widgets on a tab that is
    // not in front are never visible, even when shown.
    auto *enlarge = w->findChild<QPushButton *>(QStringLiteral("btnEnlarge"));
    auto *enlarge4 = w->findChild<QPushButton *>(QStringLiteral("btnEnlarge_4"));
    auto *label = w->findChild<QLabel *>(QStringLiteral("label_page_num"));
    auto *label4 = w->findChild<QLabel *>(QStringLiteral("label_page_num_4"));
    // Each board shows its first page once its PDF is in: the counter, then the enlarge button.
    QTRY_VERIFY_WITH_TIMEOUT(!enlarge->isHidden() && !enlarge4->isHidden(), 10000);
    // The current page is padded to two digits and the total is not: page 1 of 4 reads 01/4.
    QCOMPARE(label->text(), QStringLiteral("01/4"));
    QCOMPARE(label4->text(), QStringLiteral("01/4"));
    // The slot takes a page counted from 1, while currentPageIndex() counts from 0.
    w->slot_onShowPageCount(3, 12);
    QCOMPARE(label->text(), QStringLiteral("03/12"));
    // Two digits are a minimum: a three-digit page is shown in full. This slot writes to the other
    // board's label.
    w->slot_onShowPageCountMaterial(120, 150);
    QCOMPARE(label4->text(), QStringLiteral("120/150"));

    // The click replaces the 03/12 set by hand with the board's real position: index 1 of four
    // pages reads 02/4.
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btn_next_page")), Qt::LeftButton);
    QCOMPARE(w->teachingBoard()->currentPageIndex(), 1);
    QCOMPARE(label->text(), QStringLiteral("02/4"));
    // The two boards turn pages independently.
    QCOMPARE(w->classMaterialBoard()->currentPageIndex(), 0);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btn_pre_page")), Qt::LeftButton);
    QCOMPARE(w->teachingBoard()->currentPageIndex(), 0);

    // The enlarged view opens at the page the board shows, each time it is asked.
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btn_next_page")), Qt::LeftButton);
    QCOMPARE(w->teachingBoard()->currentPageIndex(), 1);
    QTest::mouseClick(enlarge, Qt::LeftButton);
    QPointer<ReviewMaterialWidget> review = w->reviewWindow();
    QVERIFY(review && review->isVisible());
    // The viewer is given the file the board already has, so both show the same path.
    QCOMPARE(review->whiteBoard()->materialFilePath(), w->teachingBoard()->materialFilePath());
    QCOMPARE(review->whiteBoard()->currentPageIndex(), 1);
    QCOMPARE(review->pageLabel()->text(), QStringLiteral("02/4"));
    QTest::mouseClick(enlarge4, Qt::LeftButton);
    // The second request reuses the open viewer and swaps in the other material, at that board's
    // own page 0.
    QCOMPARE(w->reviewWindow(), review.data());
    QCOMPARE(review->whiteBoard()->materialFilePath(), w->classMaterialBoard()->materialFilePath());
    QCOMPARE(review->whiteBoard()->currentPageIndex(), 0);
    const QStringList enlarged = events(444);
    // One event for each enlarge click, even though only one viewer was opened.
    QCOMPARE(enlarged.size(), 2);
    const QJsonObject event = parsedEvent(enlarged.first());
    QCOMPARE(event.value("event_name").toString(), QStringLiteral("enlarge_teaching_material_click"));
    // The class id and the material id are strings in the window's data, but are logged as
    // numbers.
    QCOMPARE(event.value("attribute").toObject(), (QJsonObject {{"room", 50190}, {"mid", 701}}));

    // The viewer's close button only reports; the window closes and forgets it.
    QTest::mouseClick(review->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    QTRY_VERIFY(review.isNull());
    QVERIFY(!w->reviewWindow());
}

// ---- heartbeat ----

void TestStudentPreview::heartbeat_data()
{
    // Page is set on the teaching board in each row, and teaching says whether the heartbeat
    // should report it.
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("page"); // 0-based page shown on the teaching board
    QTest::addColumn<QString>("scene");
    QTest::addColumn<bool>("teaching");
    // The teaching board is left at its third page, yet nothing about it may be sent while another
    // tab is in front.
    QTest::newRow("audio tab") << "AudioContentTab" << 2 << "044" << false;
    QTest::newRow("teaching material at the third page") << "TeachingMaterialTab" << 2 << "042" << true;
    QTest::newRow("class material has no scene") << "ClassMaterialTab" << 0 << "" << false;
}

void TestStudentPreview::heartbeat()
{
    QFETCH(QString, tab);
    QFETCH(int, page);
    QFETCH(QString, scene);
    QFETCH(bool, teaching);
    StudentPreview *w = makeWindow(allMaterials());
    QVERIFY(w->heartbeatTimer()->isActive());
    QCOMPARE(w->heartbeatTimer()->interval(), StudentPreview::kHeartbeatIntervalMs);
    QCOMPARE(StudentPreview::kHeartbeatIntervalMs, 10000);
    // The PDF arrives over the network, and the page to jump to exists only after it has been
    // loaded.
    QTRY_VERIFY_WITH_TIMEOUT(w->teachingBoard()->pageCount() == 4, 10000);
    w->teachingBoard()->gotoPage(page, w->teachingBoard()->scalePercent());
    w->tabWidget()->setCurrentIndex(w->tabNames().indexOf(tab));
    // Calls the timer's slot directly, so the test does not have to wait out the interval.
    w->slot_onLoggingTimeout();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kTrackPath).size(), 1, 10000);
    const HttpRecordedRequest request = m_server->requests(kTrackPath).first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.queryValue("type"), QStringLiteral("Heartbeat"));
    QCOMPARE(request.queryValue("scene"), scene);
    QCOMPARE(request.queryValue("src"), QStringLiteral("12"));
    QCOMPARE(request.queryValue("utype"), QStringLiteral("1"));
    const QJsonObject data = QJsonDocument::fromJson(request.queryValue("data").toUtf8()).object();
    QCOMPARE(data.value("cid").toString(), QStringLiteral("50190"));
    QVERIFY(!data.value("ua").toString().isEmpty());
    // Pages are sent counted from 1: index 2 goes out as 3. Away from the teaching tab the address
    // is empty and the page is 0, a value no real page has.
    const QJsonObject material {
        {"url", teaching ? w->materials().prev_mdl : QString()}, {"page", teaching ? page + 1 : 0}};
    QCOMPARE(data.value("prv_mtr").toObject(), material);
    // keys() returns the names sorted, so this fixed list also proves that no further member is
    // sent.
    QCOMPARE(data.keys(), (QStringList {"cid", "prv_mtr", "ua"}));
}

// ---- closing ----

void TestStudentPreview::close_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("classId");
    QTest::addColumn<QJsonValue>("room");
    // The expected room stays null because this source logs no event to compare it with.
    QTest::newRow("home page card") << 0 << "50190" << QJsonValue();
    QTest::newRow("course page card") << 3 << "50190" << QJsonValue(50190);
    // The hyphen keeps the id from being a number, so it is logged as a string instead of being
    // lost.
    QTest::newRow("an odd class id is quoted") << 1 << "50-190" << QJsonValue("50-190");
}

void TestStudentPreview::close()
{
    QFETCH(int, source);
    QFETCH(QString, classId);
    QFETCH(QJsonValue, room);
    OldPreviewMaterials m = allMaterials();
    // Without the two PDFs no board is loading while the window closes.
    m.prev_mdl.clear();
    m.mainurl.clear();
    StudentPreview *w = makeWindow(m, source, classId);
    // The spy outlives the window, so the signal can be examined after the window has deleted
    // itself.
    QSignalSpy closed(w, &StudentPreview::signalPreviewClosed);
    QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("btnClose")), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first().first().toString(), classId);
    // For this source the button merely reports: the signal carries the class id, but the window
    // stays open and logs no leave event.
    if (source == 0) {
        // The opener closes it.
        QVERIFY(m_window && m_window->isVisible());
        QVERIFY(events(423).isEmpty());
        return;
    }
    // Checked through m_window, because w dangles once the window is gone.
    QTRY_VERIFY(m_window.isNull());
    const QStringList left = events(423);
    QCOMPARE(left.size(), 1);
    const QJsonObject event = parsedEvent(left.first());
    QCOMPARE(event.value("event_name").toString(), QStringLiteral("video_preview_class_leave"));
    QCOMPARE(event.value("attribute").toObject(), (QJsonObject {{"room", room}, {"mid", 701}, {"source", source}}));
}

// ---- the guide ----

void TestStudentPreview::guideSteps()
{
    StudentPreview *w = makeWindow(allMaterials());
    // The guide is laid over this frame as its child, which is why its size and position are
    // compared with the frame's.
    QWidget *frame = w->findChild<QWidget *>(QStringLiteral("widget"));
    w->slot_onShowGuidForm();
    const QList<StudyGuidWidget *> guides = frame->findChildren<StudyGuidWidget *>();
    // Counted as well as found: a second guide on top would take the clicks meant for the first.
    QCOMPARE(guides.size(), 1);
    QPointer<StudyGuidWidget> guide = guides.first();
    QVERIFY(guide->isVisible());
    QCOMPARE(guide->size(), frame->size());
    QCOMPARE(guide->pos(), QPoint(0, 0));
    QCOMPARE(guide->messageLabel()->text(), QStringLiteral("    这里是新的一节课会学到的知识以及学习秘籍哦~"));
    QCOMPARE(guide->nextButton()->text(), QStringLiteral("完 成"));
    QCOMPARE(guide->bubble()->pos(), QPoint(194, 3));
    QCOMPARE(guide->highlights(), QVector<QRect> {QRect(45, 91, 115, 100)});
    // Offscreen the screen gives no picture: the frame draws itself, at its own size.
    QCOMPARE(guide->cleanCapture().size(), frame->size());
    QCOMPARE(guide->dimmedCapture().size(), frame->size());
    // The dimmed picture has to differ from the clean one, or the highlighted areas would not
    // stand out.
    QVERIFY(guide->cleanCapture().toImage() != guide->dimmedCapture().toImage());

    // Texts and the second highlight from the text step; the bubble and the first highlight from the other.
    StudyGuidWidget mixed(frame);
    mixed.setTarget(frame);
    mixed.setGuideRect(frame->geometry());
    QRect grabbed;
    // Stands in for the screen capture: it notes the area asked for and returns an empty pixmap.
    mixed.setWindowGrabber([&grabbed](QWidget *, const QRect &area) {
        grabbed = area;
        return QPixmap();
    });
    // Text from step 2 and position from step 0, so each expected value below shows which argument
    // it came from.
    mixed.showStep(2, 0);
    // The area is given in the coordinates of the whole window, not of the frame, hence the
    // mapping.
    QCOMPARE(grabbed, QRect(frame->mapTo(w, QPoint(0, 0)), frame->size()));
    QCOMPARE(mixed.messageLabel()->text(),
        QStringLiteral("    这里可以听到课程相关的音频，点击上面的播放按钮才能听到音频哦~"));
    QCOMPARE(mixed.bubble()->pos(), QPoint(194, 3));
    QCOMPARE(mixed.highlights(), (QVector<QRect> {QRect(45, 91, 115, 100), QRect(250, 90, 211, 198)}));

    // Its button reports the text step and closes it.
    QSignalSpy done(guide.data(), &StudyGuidWidget::signal_completeGuid);
    QTest::mouseClick(guide->nextButton(), Qt::LeftButton);
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().first().toInt(), 0);
    QTRY_VERIFY(guide.isNull());
    // Finishing step 0 stores the text 0 under that step's key. What counts later is that the
    // value is there, not what it is.
    QCOMPARE(ConfigFile::getValue(QStringLiteral("course_overview"), QString(), QStringLiteral("coursematerial")),
        QVariant(QStringLiteral("0")));
}

void TestStudentPreview::guideKeys()
{
    const QString group = QStringLiteral("coursematerial");
    // The position in this list is the step index: completing step i writes keys.at(i).
    const QStringList keys {"course_overview", "teaching_material", "audio_content", "video_content"};
    // Settings outlast a single window, so each round has to start by removing all five keys.
    auto clear = [&] {
        for (const QString &key : keys + QStringList {"old_preview_guid"})
            ConfigFile::removeValue(key, group);
    };
    // Only a missing or empty value counts as unset; a stored 0 counts as set.
    auto isSet = [&](const QString &key) { return !ConfigFile::getValue(key, QString(), group).toString().isEmpty(); };
    StudentPreview *w = makeWindow(allMaterials());
    // Any order: the guide counts as done with the last of the four.
    for (const QList<int> &order : {QList<int> {0, 1, 2, 3}, QList<int> {3, 1, 0, 2}, QList<int> {2, 3, 1, 0}}) {
        clear();
        for (int i = 0; i < order.size(); ++i) {
            w->slot_onCompleteGuid(order.at(i));
            QVERIFY(isSet(keys.at(order.at(i))));
            // The overall key may appear with the fourth step and no sooner. In the order 3, 1, 0,
            // 2 it is still unset after step 0 and set after step 2.
            QCOMPARE(isSet("old_preview_guid"), i == order.size() - 1);
        }
    }
    // Index 4 is no step, but the check runs.
    clear();
    for (int i = 0; i < 3; ++i)
        w->slot_onCompleteGuid(i);
    // Written past the window, so all four keys are present but nobody has checked them yet and
    // the overall key stays unset.
    ConfigFile::setValue(keys.at(3), 0, group);
    QVERIFY(!isSet("old_preview_guid"));
    // An index outside the four steps writes no step key, but it still triggers the check, which
    // now finds all four.
    w->slot_onCompleteGuid(4);
    QVERIFY(isSet("old_preview_guid"));
    clear();
    // With the keys gone the same call leaves everything unset, and so does a negative index.
    w->slot_onCompleteGuid(4);
    w->slot_onCompleteGuid(-1);
    for (const QString &key : keys + QStringList {"old_preview_guid"})
        QVERIFY2(!isSet(key), qPrintable(key));
}

// The test class is defined in a source file and not in a header, so its generated moc code has to
// be included below for the Q_OBJECT class to link.
PELTO_QTEST_MAIN(TestStudentPreview)
#include "tst_studentpreview.moc"
