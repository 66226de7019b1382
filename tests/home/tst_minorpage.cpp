// The student's home page proper and the upcoming lesson card against a local HTTPS server, with a pinned
// clock, time zone (Asia/Shanghai) and C locale: page modes, time labels, badges and flags, the content
// windows, the cancel flow, the step recordings and their event records, and stale covers.
#include "core/SignalQueueMgr.h"
#include "home/GlobalAppMgr.h"
#include "home/StudentMinorPage.h"
#include "home/StudentNotStartCourseItem.h"
#include "net/Downloads.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/HttpMgr.h"
#include "net/NetWorkDownloadReplyHolder.h"
#include "tests/support/ActionEventLogFiles.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/ToastWidget.h"
#include "widgets/WebWindowHooks.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

using pelto::test::ActionEventLogFiles;
using pelto::test::TestDevConfig;
using pelto::test::TestServices;

namespace {

const QString kHomePath = QStringLiteral("/PTV1/PcStudents/getHomePageData");
const QString kCancelPath = QStringLiteral("/PTV1/PcClass/cancel");
const QString kSavePath = QStringLiteral("/PTV1/PcStudents/saveLessonEvents");
// Monday 2026-12-14, 12:00 local time.
const QDateTime kNow(QDate(2026, 12, 14), QTime(12, 0));

QByteArray answer(const QJsonValue &data, int code = 200)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("errorCode"), code},
                             {QStringLiteral("errorMsg"), code == 200 ? QString() : QStringLiteral("refused")},
                             {QStringLiteral("data"), data}})
        .toJson(QJsonDocument::Compact);
}

QByteArray pngBytes(const QColor &colour)
{
    QImage image(30, 40, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString beginAt(const QDate &day, const QTime &time)
{
    return QString::number(QDateTime(day, time).toSecsSinceEpoch());
}

QJsonObject lessonJson(const QString &id, const QString &cover = QString())
{
    return QJsonObject {{QStringLiteral("id"), id}, {QStringLiteral("begin_time"), beginAt(kNow.date(), QTime(19, 40))},
        {QStringLiteral("free_try"), QStringLiteral("0")}, {QStringLiteral("can_enter_class"), true},
        {QStringLiteral("can_cancel_class"), 1},
        {QStringLiteral("materials"),
            QJsonObject {{QStringLiteral("mid"), QStringLiteral("701")},
                {QStringLiteral("cname"), QStringLiteral("动物")},
                {QStringLiteral("mname"), QStringLiteral("Unit 1: Animals ") + id}, {QStringLiteral("cover"), cover}}},
        {QStringLiteral("teacher"), QJsonObject {{QStringLiteral("nickname"), QStringLiteral("Ms Olsen")}}}};
}

QByteArray homeAnswer(const QJsonArray &lessons, const QJsonArray &tests = {})
{
    QJsonObject modules;
    const char *keys[] = {"phonics", "live", "stories", "songs", "rear"};
    for (const char *key : keys)
        modules.insert(QLatin1String(key), QStringLiteral("https://h5.pelto.example/") + QLatin1String(key));
    return answer(QJsonObject {{QStringLiteral("lessons"), lessons}, {QStringLiteral("test_lessons"), tests},
        {QStringLiteral("assist_modules"), modules}});
}

BookedCourseDetail lesson(const QString &id = QStringLiteral("50190"))
{
    BookedCourseDetail l;
    l.id = id;
    l.begin_time = beginAt(kNow.date().addDays(1), QTime(19, 40));
    l.free_try = QStringLiteral("0");
    l.preview_url = QStringLiteral("https://h5.pelto.example/preview/701");
    l.can_enter_class = true;
    l.can_cancel_class = 1;
    l.has_old_preview_sys = true;
    l.has_micro_lesson = true;
    l.materials.mid = QStringLiteral("701");
    l.materials.cname = QStringLiteral("动物");
    l.materials.mname = QStringLiteral("Unit 1: Animals");
    l.teacher.nickname = QStringLiteral("Ms Olsen");
    return l;
}

// A web window as the openers make one: top level, deleted on close, reporting its close.
class FakeWebWindow : public QWidget
{
public:
    std::function<void()> onClose;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (onClose)
            onClose();
        QWidget::closeEvent(event);
    }
};

struct Opened
{
    int type = -1;
    QString classId;
    QString title;
    QString url;
    QPointer<QWidget> window;
};

template<typename T> T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qWarning("no child %s", name);
    return w;
}

bool shownIn(QWidget *parent, const char *name)
{
    QWidget *w = child<QWidget>(parent, name);
    return w && w->isVisibleTo(parent);
}

void click(QWidget *target)
{
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
}

// The geometry of a flag label in the done state.
const QRect kDoneFlag(38, 3, 23, 19);

} // namespace

class TestMinorPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pageModes();
    void lessonDots();
    void newRequestAbortsTheRunningOne();
    void timeLabels_data();
    void timeLabels();
    void badgesAndFlags_data();
    void badgesAndFlags();
    void cancelLink_data();
    void cancelLink();
    void contentWindows_data();
    void contentWindows();
    void pageButtonsAndJoin();
    void lateCoverDoesNotReplaceCurrent();

    void cardShowsRecord();
    void cardTopRowCentred_data();
    void cardTopRowCentred();
    void cancelFlow_data();
    void cancelFlow();
    void quickConfirmsAbortTheFirst();
    void oldPreviewStep_data();
    void oldPreviewStep();
    void h5Preview_data();
    void h5Preview();
    void previewRaiseOnly();
    void microClass_data();
    void microClass();

private:
    StudentMinorPage *makePage(const QByteArray &firstAnswer);
    StudentNotStartCourseItem *makeCard(const BookedCourseDetail &detail);
    QStringList events(int id) const;

    std::unique_ptr<ActionEventLogFiles> m_logs;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<StudentMinorPage> m_page;
    std::unique_ptr<StudentNotStartCourseItem> m_card;
    QList<Opened> m_opened;
    QList<QPair<QString, bool>> m_dialogs;
    bool m_confirm = true;
};

void TestMinorPage::initTestCase()
{
    pelto::test::trustTestCa();
    StudentNotStartCourseItem::setDialogHandler([this](const QString &text, bool question) {
        m_dialogs << qMakePair(text, question);
        return m_confirm;
    });
    WebWindowHooks::setContentOpener([this](MinorTypeEnum type, const QString &title, const QString &url,
                                         const WebWindowHooks::ContentClosed &onClosed) -> QWidget * {
        auto *window = new FakeWebWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->onClose = [onClosed, type, url] { onClosed(type, url); };
        window->setWindowTitle(title);
        window->show();
        m_opened << Opened {int(type), QString(), title, url, window};
        return window;
    });
    WebWindowHooks::setPageOpener([this](const QString &classId, const QString &title, const QString &url,
                                      const WebWindowHooks::PageClosed &onClosed) -> QWidget * {
        auto *window = new FakeWebWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->onClose = [onClosed, classId] { onClosed(classId); };
        window->setWindowTitle(title);
        window->show();
        m_opened << Opened {-1, classId, title, url, window};
        return window;
    });
}

void TestMinorPage::init()
{
    m_logs = std::make_unique<ActionEventLogFiles>();
    m_server = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    HttpMgr::instance()->init();
    GlobalAppMgr::instance()->setRefreshing(false);
    m_opened.clear();
    m_dialogs.clear();
    m_confirm = true;
    TestServices::clock().set(kNow);
}

void TestMinorPage::cleanup()
{
    for (const Opened &o : qAsConst(m_opened))
        delete o.window.data();
    m_page.reset();
    m_card.reset();
    TestServices::reset<HttpMgr>();
    m_server.reset();
    TestDevConfig::reset();
    m_logs.reset();
    TestServices::clock().followSystem();
}

StudentMinorPage *TestMinorPage::makePage(const QByteArray &firstAnswer)
{
    m_server->reply(kHomePath, firstAnswer);
    m_page = std::make_unique<StudentMinorPage>();
    m_page->show();
    return m_page.get();
}

StudentNotStartCourseItem *TestMinorPage::makeCard(const BookedCourseDetail &detail)
{
    m_card = std::make_unique<StudentNotStartCourseItem>();
    m_card->setCourseDetail(detail);
    m_card->show();
    return m_card.get();
}

QStringList TestMinorPage::events(int id) const
{
    return m_logs->eventBodies().filter(QStringLiteral("\"event_id\":%1,").arg(id));
}

void TestMinorPage::pageModes()
{
    StudentMinorPage *page = makePage(homeAnswer({}, QJsonArray {lessonJson(QStringLiteral("50199"))}));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kHomePath).size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(shownIn(page, "btnTestCourse"), 10000);
    // No lesson: the banner turns and the lesson panel stays hidden.
    QVERIFY(shownIn(page, "labWebTest"));
    QVERIFY(shownIn(page, "labBanner"));
    QVERIFY(!shownIn(page, "WidgetComingSoon"));
    QCOMPARE(child<QWidget>(page, "ComingSoonWight")->property("pageMode").toString(), QStringLiteral("banner"));
    QVERIFY(!page->isLessonShown());

    // Three lessons: the card shows the first; the refresh animation is stopped, its flag left alone.
    GlobalAppMgr::instance()->setRefreshing(true);
    QSignalSpy stopped(page, &StudentMinorPage::signal_refreshAnimateStop);
    m_server->reply(kHomePath,
        homeAnswer({lessonJson(QStringLiteral("50190")), lessonJson(QStringLiteral("50191")),
            lessonJson(QStringLiteral("50192"))}));
    page->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(page->courseDetail().id, QStringLiteral("50190"), 10000);
    QCOMPARE(stopped.count(), 1);
    QVERIFY(GlobalAppMgr::instance()->isRefreshing());
    QVERIFY(page->isLessonShown());
    QVERIFY(shownIn(page, "WidgetComingSoon"));
    QVERIFY(!shownIn(page, "labBanner"));
    QCOMPARE(child<QWidget>(page, "ComingSoonWight")->property("pageMode").toString(), QStringLiteral("lesson"));
    QCOMPARE(child<QLabel>(page, "labClassUnit")->text(), QStringLiteral("Unit 1: Animals 50190"));
    QCOMPARE(child<QLabel>(page, "labTeacherName")->text(), QStringLiteral("Ms Olsen"));
    // An empty test-lesson list hides the test button and its caption.
    QVERIFY(!shownIn(page, "btnTestCourse"));
    QVERIFY(!shownIn(page, "labWebTest"));
    QCOMPARE(page->contentUrl(SleepStory), QStringLiteral("https://h5.pelto.example/stories"));

    // A failure keeps the card and says so.
    m_server->reply(kHomePath, HttpCannedAnswer::drop());
    page->refresh();
    QTRY_VERIFY_WITH_TIMEOUT(!page->findChildren<ToastWidget *>().isEmpty(), 10000);
    QCOMPARE(page->findChildren<ToastWidget *>().first()->text(), QStringLiteral("加载失败，请点击右上角刷新按钮重试"));
    QCOMPARE(stopped.count(), 2);
    QCOMPARE(page->courseDetail().id, QStringLiteral("50190"));
    QVERIFY(shownIn(page, "WidgetComingSoon"));

    // No lesson again: back to the banner.
    m_server->reply(kHomePath, homeAnswer({}));
    page->refresh();
    QTRY_VERIFY_WITH_TIMEOUT(!page->isLessonShown(), 10000);
    QVERIFY(shownIn(page, "labBanner"));
    QVERIFY(!shownIn(page, "WidgetComingSoon"));
    QCOMPARE(child<QWidget>(page, "ComingSoonWight")->property("pageMode").toString(), QStringLiteral("banner"));
}

void TestMinorPage::lessonDots()
{
    // Three lessons: a dot for each over the card's drawn dots; a click on one shows its lesson.
    StudentMinorPage *page = makePage(homeAnswer({lessonJson(QStringLiteral("50190")),
        lessonJson(QStringLiteral("50191")), lessonJson(QStringLiteral("50192"))}));
    QTRY_COMPARE_WITH_TIMEOUT(page->courseDetail().id, QStringLiteral("50190"), 10000);
    QWidget *card = child<QWidget>(page, "ComingSoonWight");
    for (int i = 0; i < StudentMinorPage::kLessonDots; ++i) {
        QPushButton *dot = page->lessonDot(i);
        QVERIFY(dot != nullptr);
        QCOMPARE(dot->isVisibleTo(page), i < 3);
        QCOMPARE(dot->isChecked(), i == 0);
        // Over the picture's dot: 40 + 58 i of its 314 px across, 396 of its 418 down.
        const QPoint centre = dot->mapTo(card, dot->rect().center());
        QVERIFY2(qAbs(centre.x() - card->width() * (40 + 58 * i) / 314) <= 2, qPrintable(QString::number(centre.x())));
        QVERIFY2(qAbs(centre.y() - card->height() * 396 / 418) <= 2, qPrintable(QString::number(centre.y())));
    }
    QTest::mouseClick(page->lessonDot(2), Qt::LeftButton);
    QCOMPARE(page->courseDetail().id, QStringLiteral("50192"));
    QCOMPARE(child<QLabel>(page, "labClassUnit")->text(), QStringLiteral("Unit 1: Animals 50192"));
    QVERIFY(page->lessonDot(2)->isChecked());
    QVERIFY(!page->lessonDot(0)->isChecked());

    // A refresh keeps the chosen lesson while it is listed; one lesson alone has no dots to choose by.
    GlobalAppMgr::instance()->setRefreshing(true);
    QSignalSpy answered(page, &StudentMinorPage::signal_refreshAnimateStop);
    page->refresh();
    QVERIFY(answered.wait(10000));
    GlobalAppMgr::instance()->setRefreshing(false);
    QCOMPARE(page->courseDetail().id, QStringLiteral("50192"));
    m_server->reply(kHomePath, homeAnswer({lessonJson(QStringLiteral("50191"))}));
    page->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(page->courseDetail().id, QStringLiteral("50191"), 10000);
    for (int i = 0; i < StudentMinorPage::kLessonDots; ++i)
        QVERIFY(!page->lessonDot(i)->isVisibleTo(page));
}

void TestMinorPage::newRequestAbortsTheRunningOne()
{
    int calls = 0;
    m_server->route(kHomePath, [&calls](const HttpRecordedRequest &) {
        // The first request never gets an answer; the second lists a lesson.
        return ++calls == 1 ? HttpCannedAnswer::hang()
                            : HttpCannedAnswer::json(homeAnswer({lessonJson(QStringLiteral("50193"))}));
    });
    m_page = std::make_unique<StudentMinorPage>();
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    m_page->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(m_page->courseDetail().id, QStringLiteral("50193"), 10000);
    m_server->closeConnections();
    QCoreApplication::processEvents();
    // The aborted request reports nothing: no failure toast.
    QVERIFY(m_page->findChildren<ToastWidget *>().isEmpty());
}

void TestMinorPage::timeLabels_data()
{
    QTest::addColumn<QString>("beginTime");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("clock");
    const QDate today = kNow.date();
    QTest::newRow("today, past midnight end")
        << beginAt(today, QTime(23, 50)) << QStringLiteral("周一 (今日)") << QStringLiteral("23:50-00:15");
    QTest::newRow("tomorrow") << beginAt(today.addDays(1), QTime(19, 40)) << QStringLiteral("周二 (明日)")
                              << QStringLiteral("19:40-20:05");
    QTest::newRow("in two days") << beginAt(today.addDays(2), QTime(9, 5)) << QStringLiteral("2026-12-16")
                                 << QStringLiteral("09:05-09:30");
    QTest::newRow("yesterday") << beginAt(today.addDays(-1), QTime(10, 40)) << QStringLiteral("2026-12-13")
                               << QStringLiteral("10:40-11:05");
    QTest::newRow("no time chosen") << QStringLiteral("0") << QStringLiteral("未选时间") << QString();
    QTest::newRow("no time at all") << QString() << QStringLiteral("未选时间") << QString();
}

void TestMinorPage::timeLabels()
{
    QFETCH(QString, beginTime);
    QFETCH(QString, date);
    QFETCH(QString, clock);
    BookedCourseDetail l = lesson();
    l.begin_time = beginTime;
    StudentMinorPage *page = makePage(homeAnswer({}));
    page->showCourseDetail(l);
    StudentNotStartCourseItem *card = makeCard(l);
    for (QWidget *w : {static_cast<QWidget *>(page), static_cast<QWidget *>(card)}) {
        QCOMPARE(child<QLabel>(w, "label_date")->text(), date);
        QCOMPARE(child<QLabel>(w, "label_hms")->text(), clock);
    }
}

void TestMinorPage::badgesAndFlags_data()
{
    QTest::addColumn<QString>("freeTry");
    QTest::addColumn<bool>("trialMark"); // the page's mark after a trial lesson was shown before
    QTest::addColumn<bool>("flagsShown");
    QTest::addColumn<bool>("badgeShown");
    QTest::addColumn<QString>("badgeKind");
    QTest::newRow("test lesson") << "100" << false << false << true << "test";
    QTest::newRow("trial") << "2" << true << true << true << "trial";
    QTest::newRow("ordinary") << "0" << false << true << false << "";
    QTest::newRow("unknown kind keeps the look") << "7" << true << true << true << "";
}

void TestMinorPage::badgesAndFlags()
{
    QFETCH(QString, freeTry);
    QFETCH(bool, trialMark);
    QFETCH(bool, flagsShown);
    QFETCH(bool, badgeShown);
    QFETCH(QString, badgeKind);
    StudentMinorPage *page = makePage(homeAnswer({}));
    page->setPageMode(1);
    // A test lesson first hides every flag, a trial lesson then shows its mark.
    BookedCourseDetail before = lesson();
    before.free_try = QStringLiteral("100");
    page->showCourseDetail(before);
    QVERIFY(!shownIn(page, "labStudyFlag"));
    before.free_try = QStringLiteral("2");
    page->showCourseDetail(before);

    BookedCourseDetail l = lesson();
    l.free_try = freeTry;
    l.lesson_state.old_preview_status = true;
    page->showCourseDetail(l);
    QCOMPARE(shownIn(page, "labExperienceLesson"), trialMark);
    for (const char *flag : {"labStudyFlag", "labPreviewFlag", "labMicroClassFlag"})
        QCOMPARE(shownIn(page, flag), flagsShown);
    if (flagsShown) {
        QCOMPARE(child<QWidget>(page, "labStudyFlag")->geometry(), kDoneFlag);
        QVERIFY(child<QWidget>(page, "labPreviewFlag")->geometry() != kDoneFlag);
    }

    StudentNotStartCourseItem *card = makeCard(l);
    QCOMPARE(shownIn(card, "labCurseLabel"), badgeShown);
    QCOMPARE(child<QWidget>(card, "labCurseLabel")->property("lessonKind").toString(), badgeKind);
    for (const char *flag : {"labStudayFlag", "labPreviewFlag", "labMicroClassFlag"})
        QCOMPARE(shownIn(card, flag), flagsShown);
    if (flagsShown)
        QCOMPARE(child<QWidget>(card, "labStudayFlag")->geometry(), kDoneFlag);

    // Steps the lesson does not have are not offered.
    l.has_old_preview_sys = false;
    l.preview_url.clear();
    l.has_micro_lesson = false;
    l.can_enter_class = false;
    page->showCourseDetail(l);
    StudentNotStartCourseItem *bare = makeCard(l);
    for (const char *frame : {"frmStudy", "frmPreview", "frmMicroClass", "frmClass"})
        QVERIFY2(!shownIn(page, frame), frame);
    for (const char *frame : {"frmStuday", "frmPreview", "frmMicroClass", "frmClass"})
        QVERIFY2(!shownIn(bare, frame), frame);
}

void TestMinorPage::cancelLink_data()
{
    QTest::addColumn<int>("canCancel");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("state");
    QTest::newRow("0: none") << 0 << false << "";
    QTest::newRow("1: gold") << 1 << true << "allowed";
    QTest::newRow("2: grey") << 2 << true << "closed";
    QTest::newRow("3: plain") << 3 << true << "";
}

void TestMinorPage::cancelLink()
{
    QFETCH(int, canCancel);
    QFETCH(bool, shown);
    QFETCH(QString, state);
    BookedCourseDetail l = lesson();
    l.can_cancel_class = canCancel;
    StudentMinorPage *page = makePage(homeAnswer({}));
    page->setPageMode(1);
    page->showCourseDetail(l);
    StudentNotStartCourseItem *card = makeCard(l);
    for (QWidget *w : {static_cast<QWidget *>(page), static_cast<QWidget *>(card)}) {
        QCOMPARE(shownIn(w, "labClassCancel"), shown);
        QCOMPARE(child<QWidget>(w, "labClassCancel")->property("cancelState").toString(), state);
    }
    // Plain look on a click: the click line, no dialog, no request.
    click(child<QWidget>(card, "labClassCancel"));
    if (canCancel == 3) {
        QVERIFY(m_dialogs.isEmpty());
        QVERIFY(card->findChildren<EntityNetworkReplyHolder *>().isEmpty());
        QCOMPARE(m_logs->actions(QStringLiteral("click_unstart_class_cancel")),
            QStringList {QStringLiteral("click|classId:50190")});
    }
}

void TestMinorPage::contentWindows_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("key");
    QTest::newRow("phonics") << "btnNaturalSpelling" << 0 << "自然拼读"
                             << "click_natural_spelling"
                             << "phonics";
    QTest::newRow("live") << "btnLiveBrodcast" << 1 << "外教直播"
                          << "click_live_brodcast"
                          << "live";
    QTest::newRow("stories") << "btnSleepStory" << 2 << "睡前故事"
                             << "click_sleep_story"
                             << "stories";
    QTest::newRow("songs") << "btnEnglishSong" << 3 << "英语儿歌"
                           << "click_english_song"
                           << "songs";
    QTest::newRow("parents") << "btnParentChildedu" << 4 << "亲子育儿"
                             << "click_parent_childedu"
                             << "rear";
}

void TestMinorPage::contentWindows()
{
    QFETCH(QString, button);
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(QString, action);
    QFETCH(QString, key);
    StudentMinorPage *page = makePage(homeAnswer({}));
    const QString url = QStringLiteral("https://h5.pelto.example/") + key;
    QTRY_COMPARE_WITH_TIMEOUT(page->contentUrl(MinorTypeEnum(type)), url, 10000);
    auto *btn = child<QPushButton>(page, qPrintable(button));

    // A second click raises the window that is open.
    QTest::mouseClick(btn, Qt::LeftButton);
    QTest::mouseClick(btn, Qt::LeftButton);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().type, type);
    QCOMPARE(m_opened.first().title, title);
    QCOMPARE(m_opened.first().url, url);
    QCOMPARE(page->contentWindow(MinorTypeEnum(type)), m_opened.first().window.data());

    // Closed, it is forgotten; the next click opens a new one.
    m_opened.first().window->close();
    QVERIFY(!page->contentWindow(MinorTypeEnum(type)));
    QTest::mouseClick(btn, Qt::LeftButton);
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(page->contentWindow(MinorTypeEnum(type)), m_opened.last().window.data());

    const QString enter
        = QStringLiteral(R"("event_id":440,"event_name":"common_h5_enter","attribute":{"url":"%1"})").arg(url);
    const QString leave
        = QStringLiteral(R"("event_id":441,"event_name":"common_h5_leave","attribute":{"url":"%1"})").arg(url);
    // Raising the open window records nothing.
    QCOMPARE(events(440), QStringList({enter, enter}));
    QCOMPARE(events(441), QStringList {leave});
    QCOMPARE(m_logs->actions(action).size(), 2);
    QCOMPARE(m_logs->actions(action).first(), QStringLiteral("click|url:") + url);
}

void TestMinorPage::pageButtonsAndJoin()
{
    StudentMinorPage *page = makePage(homeAnswer({lessonJson(QStringLiteral("50194"))}));
    QTRY_COMPARE_WITH_TIMEOUT(page->courseDetail().id, QStringLiteral("50194"), 10000);
    QSignalSpy schedule(page, &StudentMinorPage::signal_enterCoursePage);
    QSignalSpy join(page, &StudentMinorPage::signal_clickedJoinClass);
    QTest::mouseClick(child<QPushButton>(page, "btnScheduleEnter"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(page, "btnTestCourse"), Qt::LeftButton);
    QCOMPARE(schedule.count(), 2);
    QCOMPARE(events(432), QStringList {QStringLiteral(R"("event_id":432,"event_name":"homepage_click_schedule")")});
    QCOMPARE(events(433), QStringList {QStringLiteral(R"("event_id":433,"event_name":"homepage_click_test_class")")});

    click(child<QWidget>(page, "frmClass"));
    QCOMPARE(join.count(), 1);
    QCOMPARE(join.first().first().value<BookedCourseDetail>().id, QStringLiteral("50194"));
    QCOMPARE(m_logs->actions(QStringLiteral("click_minor_page_join_class")),
        QStringList {QStringLiteral("click|classid:50194")});
    QCOMPARE(events(431),
        QStringList {QStringLiteral(
            R"("event_id":431,"event_name":"homepage_click_class_enter","attribute":{"room":"50194"})")});
}

void TestMinorPage::lateCoverDoesNotReplaceCurrent()
{
    StudentMinorPage *page = makePage(homeAnswer({}));
    StudentNotStartCourseItem *card = makeCard(lesson());
    // Page and card fetch covers of their own, so no two downloads share a file.
    const auto covers = [this](const QString &who) {
        HttpCannedAnswer late = HttpCannedAnswer::file(pngBytes(Qt::red));
        m_server->reply(QStringLiteral("/covers/earlier-%1.png").arg(who), late.delayed(150));
        m_server->reply(QStringLiteral("/covers/current-%1.png").arg(who), HttpCannedAnswer::file(pngBytes(Qt::blue)));
        BookedCourseDetail earlier = lesson(QStringLiteral("50195"));
        earlier.materials.cover = m_server->url(QStringLiteral("/covers/earlier-%1.png").arg(who));
        BookedCourseDetail current = lesson(QStringLiteral("50196"));
        current.materials.cover = m_server->url(QStringLiteral("/covers/current-%1.png").arg(who));
        return qMakePair(earlier, current);
    };
    const auto forPage = covers(QStringLiteral("page"));
    const auto forCard = covers(QStringLiteral("card"));
    page->showCourseDetail(forPage.first);
    page->showCourseDetail(forPage.second);
    card->setCourseDetail(forCard.first);
    card->setCourseDetail(forCard.second);
    QTRY_COMPARE_WITH_TIMEOUT(page->coverFile(), localImagePathForUrl(forPage.second.materials.cover), 10000);
    QLabel *cardCover = child<QLabel>(card, "label_class_pic");
    QTRY_VERIFY_WITH_TIMEOUT(cardCover->property("coverShown").toBool(), 10000);

    // Wait past the earlier covers' answers: a download answered well after them.
    m_server->reply(QStringLiteral("/covers/barrier.png"), HttpCannedAnswer::file(pngBytes(Qt::green)).delayed(600));
    QObject parent;
    NetWorkDownloadReplyHolder *barrier = downloadImage(&parent, m_server->url(QStringLiteral("/covers/barrier.png")));
    QSignalSpy done(barrier, &NetWorkDownloadReplyHolder::signal_onSuccess);
    QVERIFY(done.wait(10000));
    QCOMPARE(page->coverFile(), localImagePathForUrl(forPage.second.materials.cover));
    for (QWidget *w : {static_cast<QWidget *>(page), static_cast<QWidget *>(card)}) {
        QLabel *cover = child<QLabel>(w, "label_class_pic");
        QVERIFY(cover->property("coverShown").toBool());
        const QImage shown = cover->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::blue));
    }
}

void TestMinorPage::cardShowsRecord()
{
    StudentNotStartCourseItem *card = makeCard(lesson());
    QCOMPARE(child<QLabel>(card, "label_class_level")->text(), QStringLiteral("动物"));
    QCOMPARE(child<QLabel>(card, "label_class_unit")->text(), QStringLiteral("Unit 1: Animals"));
    QCOMPARE(child<QLabel>(card, "label_teacher_name")->text(), QStringLiteral("Ms Olsen"));
    QCOMPARE(child<QLabel>(card, "label_date")->text(), QStringLiteral("周二 (明日)"));
    QCOMPARE(child<QLabel>(card, "label_hms")->text(), QStringLiteral("19:40-20:05"));
    // No cover: the placeholder stays and nothing is fetched.
    QVERIFY(!child<QWidget>(card, "label_class_pic")->property("coverShown").toBool());
    QVERIFY(card->findChildren<NetWorkDownloadReplyHolder *>().isEmpty());

    QSignalSpy join(card, &StudentNotStartCourseItem::signal_clickedJoinClass);
    click(child<QWidget>(card, "frmClass"));
    QCOMPARE(join.count(), 1);
    QCOMPARE(join.first().first().value<BookedCourseDetail>().id, QStringLiteral("50190"));
    QCOMPARE(m_logs->actions(QStringLiteral("click_unstart_join_class")),
        QStringList {QStringLiteral("click|classid:50190")});
}

void TestMinorPage::cardTopRowCentred_data()
{
    QTest::addColumn<int>("canCancel");
    QTest::newRow("no cancel link") << 0;
    QTest::newRow("cancel link") << 1;
}

void TestMinorPage::cardTopRowCentred()
{
    QFETCH(int, canCancel);
    BookedCourseDetail l = lesson();
    l.can_cancel_class = canCancel;
    StudentNotStartCourseItem *card = makeCard(l);
    auto *body = child<QWidget>(card, "widget");
    auto *cover = child<QWidget>(card, "label_class_pic");
    auto *date = child<QWidget>(card, "label_date");
    QVERIFY(QTest::qWaitForWindowExposed(card));
    const QRect coverInBody(cover->mapTo(body, QPoint(0, 0)), cover->size());
    const QRect dateInBody(date->mapTo(body, QPoint(0, 0)), date->size());
    // The cover, the 13-pixel gap and the time column, with as much room before the cover as after the
    // column: the cover does not sit on the card's edge.
    QCOMPARE(dateInBody.left() - (coverInBody.right() + 1), 13);
    const int before = coverInBody.left();
    const int after = body->width() - (dateInBody.right() + 1);
    QVERIFY2(before > 0 && qAbs(before - after) <= 1,
        qPrintable(QStringLiteral("room before the cover %1, after the times %2").arg(before).arg(after)));
}

void TestMinorPage::cancelFlow_data()
{
    QTest::addColumn<int>("canCancel");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<HttpCannedAnswer>("reply");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<int>("cancelled");
    QTest::addColumn<QStringList>("dialogs");
    QTest::addColumn<QString>("linkState");
    const QString ask = QStringLiteral("是否确定取消课程？");
    const QString late = QStringLiteral("两小时内课程无法取消");
    const QString network = QStringLiteral("请求网络失败，请重新再试");
    const auto ok = HttpCannedAnswer::json(answer(QJsonObject {{QStringLiteral("success"), true}}));
    const auto refused = HttpCannedAnswer::json(answer(QJsonObject {}, 403));
    QTest::newRow("too late: message only") << 2 << true << ok << false << 0 << QStringList {late} << "closed";
    QTest::newRow("confirmed, accepted") << 1 << true << ok << true << 1 << QStringList {ask} << "allowed";
    QTest::newRow("not confirmed") << 1 << false << ok << false << 0 << QStringList {ask} << "allowed";
    QTest::newRow("server refuses") << 1 << true << refused << true << 0 << QStringList {ask, late} << "closed";
    QTest::newRow("connection dropped") << 1 << true << HttpCannedAnswer::drop() << true << 0
                                        << QStringList {ask, network} << "allowed";
    QTest::newRow("empty answer") << 1 << true << HttpCannedAnswer::json(QByteArray()) << true << 0
                                  << QStringList {ask, network} << "allowed";
}

void TestMinorPage::cancelFlow()
{
    QFETCH(int, canCancel);
    QFETCH(bool, confirm);
    QFETCH(HttpCannedAnswer, reply);
    QFETCH(bool, posted);
    QFETCH(int, cancelled);
    QFETCH(QStringList, dialogs);
    QFETCH(QString, linkState);
    m_server->reply(kCancelPath, reply);
    m_confirm = confirm;
    BookedCourseDetail l = lesson();
    l.can_cancel_class = canCancel;
    StudentNotStartCourseItem *card = makeCard(l);
    QSignalSpy cancelSpy(card, &StudentNotStartCourseItem::signal_cancelClassItem);
    click(child<QWidget>(card, "labClassCancel"));
    QCOMPARE(m_logs->actions(QStringLiteral("click_unstart_class_cancel")),
        QStringList {QStringLiteral("click|classId:50190")});
    if (posted) {
        QTRY_VERIFY_WITH_TIMEOUT(cancelSpy.count() > 0 || m_dialogs.size() > 1, 10000);
        // (The network layer may send a request again once when its connection drops unanswered.)
        const QList<HttpRecordedRequest> requests = m_server->requests(kCancelPath);
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.first().formValue(QStringLiteral("cid")), QStringLiteral("50190"));
        QCOMPARE(requests.first().formValue(QStringLiteral("source")), QStringLiteral("12"));
    } else {
        QVERIFY(card->findChildren<EntityNetworkReplyHolder *>().isEmpty());
    }
    QCOMPARE(cancelSpy.count(), cancelled);
    QStringList shown;
    for (const auto &d : qAsConst(m_dialogs))
        shown << d.first;
    QCOMPARE(shown, dialogs);
    QCOMPARE(m_dialogs.first().second, canCancel == 1);
    QCOMPARE(child<QWidget>(card, "labClassCancel")->property("cancelState").toString(), linkState);
}

void TestMinorPage::quickConfirmsAbortTheFirst()
{
    int calls = 0;
    m_server->route(kCancelPath, [&calls](const HttpRecordedRequest &) {
        return ++calls == 1 ? HttpCannedAnswer::hang()
                            : HttpCannedAnswer::json(answer(QJsonObject {{QStringLiteral("success"), true}}));
    });
    StudentNotStartCourseItem *card = makeCard(lesson());
    QSignalSpy cancelSpy(card, &StudentNotStartCourseItem::signal_cancelClassItem);
    click(child<QWidget>(card, "labClassCancel"));
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, 10000);
    click(child<QWidget>(card, "labClassCancel"));
    QTRY_COMPARE_WITH_TIMEOUT(cancelSpy.count(), 1, 10000);
    m_server->closeConnections();
    QCoreApplication::processEvents();
    QCOMPARE(calls, 2);
    QCOMPARE(cancelSpy.count(), 1);
    // Only the two questions: the aborted request shows no network message.
    QCOMPARE(m_dialogs.size(), 2);
    QCOMPARE(m_logs->actions(QStringLiteral("click_unstart_class_cancel")).size(), 2);
}

void TestMinorPage::oldPreviewStep_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("freeTry");
    QTest::addColumn<bool>("done");
    QTest::addColumn<bool>("records");
    QTest::addColumn<QString>("event");
    const QString numeric = QStringLiteral(
        R"("event_id":422,"event_name":"video_preview_class_enter","attribute":{"room":50190,"mid":701,"source":"3"})");
    QTest::newRow("not done yet") << "50190"
                                  << "0" << false << true << numeric;
    QTest::newRow("already done") << "50190"
                                  << "0" << true << false << numeric;
    QTest::newRow("test lesson") << "50190"
                                 << "100" << false << false << numeric;
    QTest::newRow("id that is no number")
        << "A-7"
        << "0" << true << false
        << QStringLiteral(
               R"("event_id":422,"event_name":"video_preview_class_enter","attribute":{"room":"A-7","mid":701,"source":"3"})");
}

void TestMinorPage::oldPreviewStep()
{
    QFETCH(QString, id);
    QFETCH(QString, freeTry);
    QFETCH(bool, done);
    QFETCH(bool, records);
    QFETCH(QString, event);
    m_server->reply(kSavePath, answer(QJsonObject {{QStringLiteral("status"), true}}));
    BookedCourseDetail l = lesson(id);
    l.free_try = freeTry;
    l.lesson_state.old_preview_status = done;
    StudentNotStartCourseItem *card = makeCard(l);
    QSignalSpy asked(SignalQueueMgr::instance(), &SignalQueueMgr::signal_oldPreviewClicked);
    click(child<QWidget>(card, "frmStuday"));
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first(), (QVariantList {id, QStringLiteral("701"), 3}));
    QCOMPARE(events(422), QStringList {event});
    QVERIFY(QJsonDocument::fromJson(("{" + event + "}").toUtf8()).isObject());
    QCOMPARE(m_logs->actions(QStringLiteral("click_unstart_old_preview")),
        QStringList {QStringLiteral("click|classId:") + id});
    if (!records) {
        QVERIFY(card->findChildren<EntityNetworkReplyHolder *>().isEmpty());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(card->courseDetail().lesson_state.old_preview_status, 10000);
    const QList<HttpRecordedRequest> saved = m_server->requests(kSavePath);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().formValue(QStringLiteral("type")), QStringLiteral("101"));
    QCOMPARE(saved.first().formValue(QStringLiteral("class_id")), id);
    QVERIFY(shownIn(card, "labStudayFlag"));
    QCOMPARE(child<QWidget>(card, "labStudayFlag")->geometry(), kDoneFlag);
}

void TestMinorPage::h5Preview_data()
{
    QTest::addColumn<QString>("freeTry");
    QTest::addColumn<qint64>("openMs");
    QTest::addColumn<bool>("records");
    QTest::newRow("closed at 299 s") << "0" << qint64(299000) << false;
    QTest::newRow("closed at 300 s") << "0" << qint64(300000) << true;
    QTest::newRow("test lesson, long open") << "100" << qint64(900000) << false;
}

void TestMinorPage::h5Preview()
{
    QFETCH(QString, freeTry);
    QFETCH(qint64, openMs);
    QFETCH(bool, records);
    m_server->reply(kSavePath, answer(QJsonObject {{QStringLiteral("status"), true}}));
    BookedCourseDetail l = lesson();
    l.free_try = freeTry;
    StudentNotStartCourseItem *card = makeCard(l);
    click(child<QWidget>(card, "frmPreview"));
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened.first().classId, QStringLiteral("50190"));
    QCOMPARE(m_opened.first().title, QStringLiteral("互动预习"));
    QCOMPARE(m_opened.first().url, l.preview_url);
    QCOMPARE(card->previewWindow(), m_opened.first().window.data());
    TestServices::clock().advance(openMs);
    m_opened.first().window->close();
    QVERIFY(!card->previewWindow());

    const QString attribute = QStringLiteral(R"("attribute":{"room":50190,"mid":701,"source":"3"})");
    QCOMPARE(events(424),
        QStringList {QStringLiteral(R"("event_id":424,"event_name":"h5_preview_class_enter",)") + attribute});
    QCOMPARE(events(425),
        QStringList {QStringLiteral(R"("event_id":425,"event_name":"h5_preview_class_leave",)") + attribute});
    QCOMPARE(m_logs->actions(QStringLiteral("click_unstart_h5_preview")),
        QStringList {QStringLiteral("click|classId:50190, previewUrl:") + l.preview_url});
    if (!records) {
        QVERIFY(card->findChildren<EntityNetworkReplyHolder *>().isEmpty());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(card->courseDetail().lesson_state.h5_preview_status, 10000);
    const QList<HttpRecordedRequest> saved = m_server->requests(kSavePath);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().formValue(QStringLiteral("type")), QStringLiteral("102"));
    QCOMPARE(child<QWidget>(card, "labPreviewFlag")->geometry(), kDoneFlag);
    // Done once, a later long viewing records nothing more: no new request is made.
    const QList<EntityNetworkReplyHolder *> before = card->findChildren<EntityNetworkReplyHolder *>();
    click(child<QWidget>(card, "frmPreview"));
    TestServices::clock().advance(600000);
    m_opened.last().window->close();
    for (EntityNetworkReplyHolder *request : card->findChildren<EntityNetworkReplyHolder *>())
        QVERIFY(before.contains(request));
}

void TestMinorPage::previewRaiseOnly()
{
    StudentNotStartCourseItem *card = makeCard(lesson());
    click(child<QWidget>(card, "frmPreview"));
    const qint64 started = TestServices::clock().nowMs();
    TestServices::clock().advance(200000);
    click(child<QWidget>(card, "frmPreview"));
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(events(424).size(), 1);
    QCOMPARE(m_logs->actions(QStringLiteral("click_unstart_h5_preview")).size(), 1);
    // The stopwatch kept running from the first opening: 100 s more makes 300 s.
    TestServices::clock().set(started + 300000);
    m_server->reply(kSavePath, answer(QJsonObject {{QStringLiteral("status"), true}}));
    m_opened.first().window->close();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests(kSavePath).size(), 1, 10000);
}

void TestMinorPage::microClass_data()
{
    QTest::addColumn<QString>("freeTry");
    QTest::newRow("ordinary") << "0";
    QTest::newRow("test lesson still records") << "100";
}

void TestMinorPage::microClass()
{
    QFETCH(QString, freeTry);
    m_server->reply(kSavePath, answer(QJsonObject {{QStringLiteral("status"), true}}));
    BookedCourseDetail l = lesson();
    l.free_try = freeTry;
    StudentNotStartCourseItem *card = makeCard(l);
    QSignalSpy asked(card, &StudentNotStartCourseItem::signal_clickedMicroClass);
    click(child<QWidget>(card, "frmMicroClass"));
    click(child<QWidget>(card, "frmMicroClass"));
    QCOMPARE(asked.count(), 2);
    QCOMPARE(asked.first().first().toBool(), true);
    QCOMPARE(asked.first().at(1).value<BookedCourseDetail>().id, QStringLiteral("50190"));
    QCOMPARE(m_logs->actions(QStringLiteral("click_cours_page_micro_class")),
        QStringList {QStringLiteral("click|classid:50190")});
    QVERIFY(card->isListeningForMicroFinish());

    SignalQueueMgr::instance()->signalMicroClassFinished(QStringLiteral("50001"));
    QVERIFY(card->findChildren<EntityNetworkReplyHolder *>().isEmpty());
    QVERIFY(card->isListeningForMicroFinish());

    SignalQueueMgr::instance()->signalMicroClassFinished(QStringLiteral("50190"));
    QVERIFY(!card->isListeningForMicroFinish());
    QTRY_VERIFY_WITH_TIMEOUT(card->courseDetail().lesson_state.micro_lesson_status, 10000);
    const QList<HttpRecordedRequest> saved = m_server->requests(kSavePath);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().formValue(QStringLiteral("type")), QStringLiteral("100"));
    QVERIFY(shownIn(card, "labMicroClassFlag"));
    // No longer listening: a second report records nothing, no new request is made.
    const QList<EntityNetworkReplyHolder *> before = card->findChildren<EntityNetworkReplyHolder *>();
    SignalQueueMgr::instance()->signalMicroClassFinished(QStringLiteral("50190"));
    for (EntityNetworkReplyHolder *request : card->findChildren<EntityNetworkReplyHolder *>())
        QVERIFY(before.contains(request));
}

PELTO_QTEST_MAIN(TestMinorPage)
#include "tst_minorpage.moc"
