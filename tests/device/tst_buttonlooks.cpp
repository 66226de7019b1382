// The words on the buttons a new user meets first stand out from the button under them, with the
// sheets the program starts with: white words on a light grey or white button cannot be read.
#include "core/Translatelanguage.h"
#include "device/DeviceDetectingWidget.h"
#include "device/QDeviceDetectingWidget.h"
#include "device/QPeltoSettingWidget.h"
#include "login/teacherloginwidget.h"
#include "rtc/AVSDK.h"
#include "tests/device/DeviceFixture.h"
#include "tests/support/TestMain.h"
#include "widgets/StyleSheetHelper.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>

using pelto::test::DeviceFixture;
using pelto::test::deviceInfo;

namespace {

// Integer brightness from 0 for black to 255 for white; the weights add up to 1000, and alpha is
// ignored.
int luminance(QRgb colour)
{
    return (qRed(colour) * 299 + qGreen(colour) * 587 + qBlue(colour) * 114) / 1000;
}

// Pixels whose brightness is far from the button's most common colour: the drawn words.
int wordPixels(const QImage &picture)
{
    QHash<QRgb, int> counts;
    // Alpha is forced to opaque so that pixels differing only in alpha count as one colour.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    int far = 0;
    // A colour adds its whole pixel count when it differs by 90 or more: white (255) on a grey of
    // 200 differs by 55 and adds nothing, while white on a grey of 100 differs by 155 and counts.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (qAbs(luminance(it.key()) - luminance(background)) >= 90)
            far += it.value();
    return far;
}

} // namespace

// Each row opens one window under the sheet of its role, takes a picture of one button and counts
// the pixels that contrast with its background. The application sheet belongs to the whole
// process, so cleanup() removes it after every row, together with the windows and the fixture.
class TestButtonLooks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void wordsStandOut_data();
    void wordsStandOut();

private:
    // Kept in a member rather than in the test so that it outlives the windows, also when a check
    // returns early.
    std::unique_ptr<DeviceFixture> m_fixture;
};

void TestButtonLooks::initTestCase()
{
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
    AVSDK::registerSdkMetaTypes();
}

void TestButtonLooks::cleanup()
{
    qApp->setStyleSheet(QString());
    // A window frees its own top-level children: guarded pointers.
    QList<QPointer<QWidget>> windows;
    // The windows are gathered first because deleting one may delete others; their pointers turn
    // null, and deleting null does nothing.
    for (QWidget *w : QApplication::topLevelWidgets())
        windows.append(w);
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    // Last, because the windows just deleted were built on this fixture's engine and devices.
    m_fixture.reset();
}

void TestButtonLooks::wordsStandOut_data()
{
    QTest::addColumn<bool>("student");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    for (const char *name : {"hearWarningPushButton", "hearOkPushButton", "microWarningButton", "microOkButton",
             "cameraWarningButton", "camraOkBtn", "testReportBtn"})
        QTest::newRow(name) << true << "QDeviceDetectingWidget" << name;
    QTest::newRow("openDirButton") << true << "QPeltoSettingWidget"
                                   << "openDirButton";
    QTest::newRow("clearDirButton") << true << "QPeltoSettingWidget"
                                    << "clearDirButton";
    QTest::newRow("teacher test page pushButtonStart") << false << "DeviceDetectingWidget"
                                                       << "pushButtonStart";
    QTest::newRow("teacher btnLogin, filled in") << false << "teacherloginwidget"
                                                 << "btnLogin";
    // Before both fields are filled the button is disabled, and still says what it is.
    QTest::newRow("teacher btnLogin, empty") << false << "teacherloginwidget:empty"
                                             << "btnLogin";
}

void TestButtonLooks::wordsStandOut()
{
    QFETCH(bool, student);
    QFETCH(QString, window);
    QFETCH(QString, button);
    // Role, device lists, engine and sheet are all in place before the window is built.
    m_fixture = std::make_unique<DeviceFixture>();
    m_fixture->useRole(student);
    m_fixture->setDevices(PELTO_DEVICE_SPEAKER, {deviceInfo("s1", "Speaker One")});
    m_fixture->setDevices(PELTO_DEVICE_MICROPHONE, {deviceInfo("m1", "Mic One")});
    m_fixture->setDevices(PELTO_DEVICE_CAMERA, {deviceInfo("c1", "Cam One")});
    m_fixture->start();
    qApp->setStyleSheet(StyleSheetHelper::readSheet(
        student ? StyleSheetHelper::dayNightSheetPath(true) : QStringLiteral(":/qss/main.qss")));

    QWidget *w = nullptr;
    if (window == QLatin1String("QDeviceDetectingWidget")) {
        w = new QDeviceDetectingWidget;
    } else if (window == QLatin1String("DeviceDetectingWidget")) {
        w = new DeviceDetectingWidget;
    } else if (window == QLatin1String("QPeltoSettingWidget")) {
        auto *panel = new QPeltoSettingWidget;
        panel->slot_fileMgrBtn();
        w = panel;
    } else {
        auto *login = new teacherloginwidget(LoginWindowBase::Hooks());
        login->init();
        // The ":empty" suffix is only a mark of the row: the window is the same teacherloginwidget
        // with its two fields left blank.
        if (!window.endsWith(QLatin1String(":empty"))) {
            login->findChild<QLineEdit *>(QStringLiteral("editMobile"))->setText(QStringLiteral("olsen@pelto.example"));
            login->findChild<QLineEdit *>(QStringLiteral("editPassword"))->setText(QStringLiteral("secret"));
        }
        w = login;
    }
    w->show();
    // The picture is taken only once the window is exposed, with its layout and sheet applied.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *target = w->findChild<QPushButton *>(button);
    QVERIFY(target);
    QVERIFY(!target->text().trimmed().isEmpty() || button == QLatin1String("testReportBtn"));
    // testReportBtn may come without words of its own; it gets some here, since a blank button has
    // no word pixels to count.
    if (target->text().trimmed().isEmpty())
        target->setText(QStringLiteral("结束检测"));
    QCOMPARE(target->isEnabled(), !window.endsWith(QLatin1String(":empty")));
    const QImage picture = target->grab().toImage();
    // At least 15 contrasting pixels are asked for, so a few stray ones do not pass as words.
    QVERIFY2(wordPixels(picture) >= 15, qPrintable(QStringLiteral("the words of %1 do not stand out").arg(button)));
}

PELTO_QTEST_MAIN(TestButtonLooks)
#include "tst_buttonlooks.moc"
