// The home page's visual pieces: the lesson step flags, the rotating banner and the first-use guide overlay.
#include "home/AnimationBanner.h"
#include "home/NoviceGuidWidget.h"
#include "tests/support/TestMain.h"
#include "widgets/StepFlag.h"

#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

namespace {

const QColor kPictureColors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// The centre colour of a picture; invalid for a null one.
QColor centreOf(const QPixmap &picture)
{
    if (picture.isNull())
        return QColor();
    const QImage image = picture.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// The directory with the four pictures is filled once in initTestCase() and shared; widgets are
// built anew in each test. Picture changes and guide steps are driven by hand, through
// onImageChangeTimeout() and clicks on btnNext, so the tests need not wait for the banner's timer.
class TestHomeVisuals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void stepFlagStates_data();
    void stepFlagStates();
    void stepFlagIgnoresWhatItCannotShow();

    void bannerDefaults();
    void bannerCyclesThroughFourPictures();
    void bannerWithOnePictureStandsStill();
    void bannerRestartsAtTheFirstPicture();
    void bannerSkipsOverAnUnloadablePicture();
    void roundedPictureCorners();

    void homeGuideSteps_data();
    void homeGuideSteps();
    void homeGuideEndsAtTheSixthClick();
    void courseGuide_data();
    void courseGuide();
    void backgroundIsDimmedAndHighlightIsNot();
    void captureFallsBackToTheWidget();

private:
    QString picturePath(int index) const { return m_dir.filePath(QStringLiteral("p%1.png").arg(index)); }
    // A target window of one colour and a guide over it with the grab answered by grabber.
    std::unique_ptr<QWidget> makeTarget();

    QTemporaryDir m_dir;
};

void TestHomeVisuals::initTestCase()
{
    QVERIFY(m_dir.isValid());
    for (int i = 0; i < 4; ++i) {
        QPixmap picture(120, 90);
        picture.fill(kPictureColors[i]);
        QVERIFY(picture.save(picturePath(i + 1)));
    }
}

// ---- step flags ----

void TestHomeVisuals::stepFlagStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("picture");
    QTest::newRow("0 done") << 0 << QRect(38, 3, 23, 19) << "complete.png";
    QTest::newRow("1 not done") << 1 << QRect(43, 2, 11, 11) << "unfinished.png";
    QTest::newRow("2 being generated") << 2 << QRect(30, 0, 36, 24) << "ingeneration.png";
}

void TestHomeVisuals::stepFlagStates()
{
    QFETCH(int, state);
    QFETCH(QRect, geometry);
    QFETCH(QString, picture);
    QWidget frame;
    auto *label = new QLabel(&frame);
    // From the widest state first, so each row also moves the label.
    setStepFlagState(label, 2);
    setStepFlagState(label, state);
    QCOMPARE(label->geometry(), geometry);
    const QString sheet = QStringLiteral("QLabel{border-image: url(:/image/class/studay/%1);}").arg(picture);
    QCOMPARE(label->styleSheet(), sheet);
    QVERIFY(!QPixmap(QStringLiteral(":/image/class/studay/") + picture).isNull());
    // The geometry has the picture's own size, so the border image is drawn unscaled. A
    // replacement picture of another size needs the geometry changed with it.
    QCOMPARE(QPixmap(QStringLiteral(":/image/class/studay/") + picture).size(), geometry.size());
    if (state < 2) {
        QLabel twoState(&frame);
        // The two-state call takes a bool where true means state 0 and false means state 1, so the
        // numbers run against the usual reading of a flag.
        setStepFlagDone(&twoState, state == 0);
        QCOMPARE(twoState.geometry(), geometry);
        QCOMPARE(twoState.styleSheet(), sheet);
    }
    QVERIFY(label->isVisibleTo(&frame)); // visibility is the caller's
}

void TestHomeVisuals::stepFlagIgnoresWhatItCannotShow()
{
    QLabel label;
    setStepFlagState(&label, 1);
    // Numbers outside 0 to 2 must leave the label as it was, here in state 1, instead of clearing
    // it.
    for (int state : {5, -1, 3}) {
        setStepFlagState(&label, state);
        QCOMPARE(label.geometry(), QRect(43, 2, 11, 11));
        QVERIFY(label.styleSheet().contains(QLatin1String("unfinished.png")));
    }
    // Nothing can be compared here; the calls pass if a null label is accepted without a crash.
    setStepFlagState(nullptr, 0);
    setStepFlagDone(nullptr, true);
}

// ---- banner ----

void TestHomeVisuals::bannerDefaults()
{
    AnimationBanner banner;
    // A change every 4000 ms and a fade of 1500 ms leave each picture at rest for 2500 ms.
    QCOMPARE(banner.changeTimer()->interval(), 4000);
    QVERIFY(!banner.changeTimer()->isSingleShot());
    // QPropertyAnimation finds the property by this name at run time, so renaming the property on
    // one side only would break the fade without a compile error.
    QCOMPARE(banner.opacityAnimation()->propertyName(), QByteArray("ImageOpacity"));
    QCOMPARE(banner.opacityAnimation()->targetObject(), &banner);
    QCOMPARE(banner.opacityAnimation()->duration(), 1500);
    QCOMPARE(banner.opacityAnimation()->startValue().toDouble(), 1.0);
    QCOMPARE(banner.opacityAnimation()->endValue().toDouble(), 0.0);
    QCOMPARE(banner.property("ImageOpacity").toDouble(), 1.0);
    QVERIFY(!banner.isRunning());
}

void TestHomeVisuals::bannerCyclesThroughFourPictures()
{
    AnimationBanner banner;
    for (int i = 1; i <= 4; ++i)
        banner.addImage(picturePath(i));
    banner.start();
    QVERIFY(banner.isRunning());
    QCOMPARE(centreOf(banner.currentPixmap()), kPictureColors[0]);
    // Pairs of outgoing and incoming picture after each timeout. The first timeout starts the fade
    // from 0 to 1 and does not step past picture 0; the fourth wraps from 3 to 0, and the fifth
    // repeats the first.
    const int expected[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 1}};
    for (const auto &pair : expected) {
        banner.onImageChangeTimeout();
        QCOMPARE(centreOf(banner.currentPixmap()), kPictureColors[pair[0]]);
        QCOMPARE(centreOf(banner.nextPixmap()), kPictureColors[pair[1]]);
        // Each change begins with the outgoing picture fully opaque, fading.
        QCOMPARE(banner.opacityAnimation()->state(), QAbstractAnimation::Running);
        QCOMPARE(banner.imageOpacity(), 1.0);
        // Jumps to the end of the fade, so the opacity reaches 0 at once; the next round then
        // shows that a change puts it back to 1.
        banner.opacityAnimation()->setCurrentTime(1500);
        QCOMPARE(banner.imageOpacity(), 0.0);
    }
}

void TestHomeVisuals::bannerWithOnePictureStandsStill()
{
    QWidget parent;
    parent.resize(300, 400);
    auto *banner = new AnimationBanner(&parent);
    banner->setGeometry(0, 0, 284, 378);
    banner->addImage(picturePath(1));
    // One picture leaves nothing to change to, so the banner does not count as running after
    // start().
    banner->start();
    QVERIFY(!banner->isRunning());
    // The one picture fills the banner, its corners square.
    const QImage shown = banner->grab().toImage();
    // The 120 by 90 picture has to be enlarged to cover the 284 by 378 banner, whose last pixel is
    // (283, 377).
    QCOMPARE(shown.pixelColor(0, 0), kPictureColors[0]);
    QCOMPARE(shown.pixelColor(283, 377), kPictureColors[0]);

    AnimationBanner none;
    none.start();
    QVERIFY(!none.isRunning());
    none.onImageChangeTimeout(); // nothing to show: no crash, no fade
    QCOMPARE(none.opacityAnimation()->state(), QAbstractAnimation::Stopped);
}

void TestHomeVisuals::bannerRestartsAtTheFirstPicture()
{
    AnimationBanner banner;
    for (int i = 1; i <= 4; ++i)
        banner.addImage(picturePath(i));
    banner.start();
    banner.onImageChangeTimeout();
    banner.onImageChangeTimeout();
    // The index is that of the incoming picture: the first timeout fades 0 to 1, the second 1 to
    // 2.
    QCOMPARE(banner.imageIndex(), 2);
    banner.stop();
    QVERIFY(!banner.isRunning());
    // The fade under way completes.
    QCOMPARE(banner.opacityAnimation()->state(), QAbstractAnimation::Running);
    banner.opacityAnimation()->setCurrentTime(1500);
    banner.start();
    QVERIFY(banner.isRunning());
    QCOMPARE(banner.imageIndex(), 0);
    QCOMPARE(centreOf(banner.currentPixmap()), kPictureColors[0]);
    // As after a first start, the first timeout has picture 0 going out and picture 1 coming in,
    // not the pair 2 and 3 that a resumed rotation would give.
    banner.onImageChangeTimeout();
    QCOMPARE(centreOf(banner.currentPixmap()), kPictureColors[0]);
    QCOMPARE(centreOf(banner.nextPixmap()), kPictureColors[1]);
}

void TestHomeVisuals::bannerSkipsOverAnUnloadablePicture()
{
    AnimationBanner banner;
    banner.addImage(picturePath(1));
    // The file does not exist, so its picture is null. It still takes its turn in the rotation
    // rather than being dropped.
    banner.addImage(m_dir.filePath(QStringLiteral("missing.png")));
    banner.addImage(picturePath(3));
    banner.start();
    const QColor none;
    // Three changes go once round the list: red fades to nothing, nothing to blue, then blue back
    // to red. Nothing is the invalid colour that centreOf() returns for a null picture.
    const QColor expected[][2]
        = {{kPictureColors[0], none}, {none, kPictureColors[2]}, {kPictureColors[2], kPictureColors[0]}};
    for (const auto &pair : expected) {
        banner.onImageChangeTimeout();
        QCOMPARE(centreOf(banner.currentPixmap()), pair[0]);
        QCOMPARE(centreOf(banner.nextPixmap()), pair[1]);
    }
    QVERIFY(banner.isRunning());
    QVERIFY(!banner.grab().isNull());
}

void TestHomeVisuals::roundedPictureCorners()
{
    QVERIFY(AnimationBanner::roundedPixmap(QPixmap()).isNull());
    QPixmap picture(120, 90);
    picture.fill(Qt::red);
    const QImage rounded = AnimationBanner::roundedPixmap(picture).toImage();
    QCOMPARE(rounded.size(), picture.size());
    // The corners are fully transparent, not filled with some background colour, so whatever lies
    // behind the picture shows through.
    QCOMPARE(qAlpha(rounded.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(rounded.pixel(119, 89)), 0);
    QCOMPARE(rounded.pixelColor(60, 45), QColor(Qt::red));
    QCOMPARE(rounded.pixelColor(60, 0), QColor(Qt::red)); // the edges between the corners stay
}

// ---- first-use guide ----

std::unique_ptr<QWidget> TestHomeVisuals::makeTarget()
{
    // A plain white window as large as the guide rectangle the tests set. With its pixels at 255,
    // darkening by the guide can be told from the colour alone.
    auto target = std::make_unique<QWidget>();
    target->setAutoFillBackground(true);
    QPalette palette = target->palette();
    palette.setColor(QPalette::Window, Qt::white);
    target->setPalette(palette);
    target->resize(1024, 690);
    return target;
}

void TestHomeVisuals::homeGuideSteps_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QPoint>("panel");
    QTest::addColumn<QRect>("highlight");
    const QString next = QStringLiteral("下一步");
    QTest::newRow("1 welcome")
        << 1 << "开 始"
        << "    欢迎来到Pelto少儿英语学习平台！ 我是您的小导游乐乐。现在跟着我进行新手指引操作吧！" << QPoint(253, 180)
        << QRect();
    QTest::newRow("2 next lesson") << 2 << next
                                   << "    当有待上课程时，此处是您最近的一节课的信息，可直接点击<font "
                                      "color='#FF6A03'>预习</font>和<font color='#FF6A03'>上课</font>。"
                                   << QPoint(8, 440) << QRect(104, 99, 336, 446);
    // This area ends at x 884 + 142 = 1026, two beyond the 1024 wide overlay, so the row can only
    // pass if the drawn highlight is moved inside, not cut.
    QTest::newRow("3 schedule") << 3 << next << "    点击课表按钮，可直接进入课表页。" << QPoint(338, 440)
                                << QRect(884, 529, 142, 117);
    QTest::newRow("4 content") << 4 << next << "    平台新增主修拓展了，点击对应内容可直接进入学习！"
                               << QPoint(373, 441) << QRect(432, 101, 486, 433);
    QTest::newRow("5 tools") << 5 << next << "    刷新、帮助和设置搬家到这边了哦！" << QPoint(461, 11)
                             << QRect(840, 14, 178, 58);
    QTest::newRow("6 device check") << 6 << "完 成"
                                    << "    设备检测可以从这边进入了哦！" << QPoint(461, 11) << QRect(779, 12, 70, 63);
}

void TestHomeVisuals::homeGuideSteps()
{
    QFETCH(int, step);
    QFETCH(QString, button);
    QFETCH(QString, message);
    QFETCH(QPoint, panel);
    QFETCH(QRect, highlight);
    auto target = makeTarget();
    auto *guide = new NoviceGuidWidget(target.get(), NoviceGuidWidget::kHomeMode);
    guide->setTarget(target.get());
    guide->setGuideRect(QRect(0, 0, 1024, 690));
    QCOMPARE(guide->size(), QSize(1024, 690));
    auto *next = guide->findChild<QPushButton *>(QStringLiteral("btnNext"));
    QVERIFY(next);
    QSignalSpy minorDone(guide, &NoviceGuidWidget::signal_minorGuidDown);
    // The guide opens on step 1, so step n takes n - 1 clicks; step 6 takes five, and the end
    // signal must still be silent then.
    for (int i = 1; i < step; ++i)
        QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(next->text(), button);
    QCOMPARE(guide->findChild<QLabel *>(QStringLiteral("labMessage"))->text(), message);
    QCOMPARE(guide->findChild<QWidget *>(QStringLiteral("guidwidget"))->pos(), panel);
    // The step keeps its area; what is drawn is that area kept inside the overlay, of the same size.
    QCOMPARE(guide->currentStep().highlight, highlight);
    QCOMPARE(guide->highlightRect().size(), highlight.size());
    // The welcome step's highlight is empty, and QRect::contains() is false for a null rectangle,
    // so that step is let through first.
    QVERIFY(highlight.isEmpty() || guide->rect().contains(guide->highlightRect()));
    QCOMPARE(minorDone.count(), 0);
}

void TestHomeVisuals::homeGuideEndsAtTheSixthClick()
{
    auto target = makeTarget();
    target->show();
    auto *guide = new NoviceGuidWidget(target.get(), NoviceGuidWidget::kHomeMode);
    guide->setTarget(target.get());
    guide->setGuideRect(QRect(0, 0, 1024, 690));
    // Taken while the guide is still hidden, so it is not yet on the screen when the window is
    // grabbed.
    guide->captureBackground();
    guide->show();
    QVERIFY(QTest::qWaitForWindowExposed(target.get()));
    QSignalSpy minorDone(guide, &NoviceGuidWidget::signal_minorGuidDown);
    QSignalSpy courseDone(guide, &NoviceGuidWidget::signal_courseGuidDown);
    auto *next = guide->findChild<QPushButton *>(QStringLiteral("btnNext"));
    // Five clicks lead from step 1 to step 6; the sixth ends the guide, raises the home signal
    // once and leaves the course signal alone.
    for (int i = 0; i < 5; ++i)
        QTest::mouseClick(next, Qt::LeftButton);
    QVERIFY(guide->isVisible());
    QCOMPARE(minorDone.count(), 0);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(minorDone.count(), 1);
    QCOMPARE(courseDone.count(), 0);
    QVERIFY(!guide->isVisible());
}

void TestHomeVisuals::courseGuide_data()
{
    QTest::addColumn<bool>("startedLater");
    // Both ways in must give the same guide: a home guide switched over by startGuide(), and one
    // made in course mode.
    QTest::newRow("home guide started as the course guide") << true;
    QTest::newRow("made as the course guide") << false;
}

void TestHomeVisuals::courseGuide()
{
    QFETCH(bool, startedLater);
    auto target = makeTarget();
    target->show();
    auto *guide = new NoviceGuidWidget(
        target.get(), startedLater ? NoviceGuidWidget::kHomeMode : NoviceGuidWidget::kCourseMode);
    guide->setTarget(target.get());
    guide->setGuideRect(QRect(0, 0, 1024, 690));
    if (startedLater)
        guide->startGuide(NoviceGuidWidget::kCourseMode);
    QCOMPARE(guide->stepIndex(), 0);
    auto *next = guide->findChild<QPushButton *>(QStringLiteral("btnNext"));
    // The course guide has a single step, so its button carries the finishing caption from the
    // start and the first click ends it.
    QCOMPARE(next->text(), QStringLiteral("完 成"));
    QCOMPARE(guide->findChild<QLabel *>(QStringLiteral("labMessage"))->text(),
        QStringLiteral("\t点击回主页按钮，可以返回主界面哦！"));
    QCOMPARE(guide->findChild<QWidget *>(QStringLiteral("guidwidget"))->pos(), QPoint(476, 343));
    // Highlighted at once.
    QCOMPARE(guide->highlightRect(), QRect(972, 290, 51, 156));
    guide->show();
    QSignalSpy minorDone(guide, &NoviceGuidWidget::signal_minorGuidDown);
    QSignalSpy courseDone(guide, &NoviceGuidWidget::signal_courseGuidDown);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(courseDone.count(), 1);
    QCOMPARE(minorDone.count(), 0);
    QVERIFY(!guide->isVisible());
}

void TestHomeVisuals::backgroundIsDimmedAndHighlightIsNot()
{
    auto target = makeTarget();
    auto *guide = new NoviceGuidWidget(target.get(), NoviceGuidWidget::kHomeMode);
    guide->setTarget(target.get());
    guide->setGuideRect(QRect(0, 0, 1024, 690));
    QPixmap screen(1024, 690);
    screen.fill(Qt::white);
    QRect asked;
    // Answers with the white picture for the target window only; a grab of another window would
    // give a null one. The requested area is kept for the check below. Both screen and asked are
    // held by reference, so they have to be alive whenever a capture is made.
    guide->setWindowGrabber([&](QWidget *window, const QRect &area) {
        asked = area;
        return window == target.get() ? screen : QPixmap();
    });
    guide->captureBackground();
    QCOMPARE(asked, QRect(0, 0, 1024, 690));
    const QColor dimmed = guide->background().toImage().pixelColor(500, 300);
    // A range rather than one value, so the strength of the dimming can be tuned; equal red and
    // blue then mean that it adds no red or blue tint.
    QVERIFY(dimmed.red() < 255 && dimmed.red() > 150);
    QCOMPARE(dimmed.red(), dimmed.blue());

    // The welcome step highlights nothing; the next one shows its area undimmed.
    QImage shown = guide->grab().toImage();
    // This point is clear of the message panel in both steps, as the panel starts at x 253 in the
    // first and at y 440 in the second. It lies inside the second step's area, which spans x 104
    // to 439 and y 99 to 544.
    QCOMPARE(shown.pixelColor(150, 420), dimmed);
    QTest::mouseClick(guide->findChild<QPushButton *>(QStringLiteral("btnNext")), Qt::LeftButton);
    shown = guide->grab().toImage();
    QCOMPARE(shown.pixelColor(150, 420), QColor(Qt::white));
    QCOMPARE(shown.pixelColor(700, 300), dimmed);
    QCOMPARE(shown.pixelColor(104, 99), dimmed); // the highlight's corner is rounded off
}

void TestHomeVisuals::captureFallsBackToTheWidget()
{
    auto target = makeTarget();
    auto *guide = new NoviceGuidWidget(target.get(), NoviceGuidWidget::kHomeMode);
    guide->setTarget(target.get());
    guide->setGuideRect(QRect(0, 0, 1024, 690));
    // The screen gives nothing (offscreen, Wayland): the target draws itself.
    guide->setWindowGrabber([](QWidget *, const QRect &) { return QPixmap(); });
    guide->captureBackground();
    // The snapshot is the undimmed picture in the guide's size, so the target's white must survive
    // in it; the darkening is found in background() only.
    QCOMPARE(guide->snapshot().size(), QSize(1024, 690));
    QCOMPARE(guide->snapshot().toImage().pixelColor(500, 300), QColor(Qt::white));
    QVERIFY(guide->background().toImage().pixelColor(500, 300).red() < 255);
}

PELTO_QTEST_MAIN(TestHomeVisuals)
#include "tst_homevisuals.moc"
