// The student login's empty fields on a real display: their hints must read as hints, lighter than
// what a child types.
#include "core/Translatelanguage.h"
#include "login/LoginWindowBase.h"
#include "login/studentloginwidget.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestDevConfig.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <memory>

using namespace pelto::test;

namespace {

QByteArray png()
{
    // A freshly sized QImage holds uninitialised pixels, so it is filled before it is encoded. The
    // PNG is written through the buffer straight into the returned byte array.
    QImage image(77, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The darkest grey on screen inside the line edit: its ink, the text's or the hint's.
int darkestInk(QWidget *window, QLineEdit *edit)
{
    // The grab below takes coordinates relative to the window, while the edit may sit deep inside
    // nested widgets, so its corner is first mapped up to the window.
    const QPoint origin = edit->mapTo(window, QPoint(0, 0));
    const QImage shot = window->screen()
                            ->grabWindow(window->winId(), origin.x(), origin.y(), edit->width(), edit->height())
                            .toImage();
    // Starting at white means a failed grab, which has no pixels to scan, reads as "no ink yet"
    // and keeps the callers' retries going.
    int darkest = 255;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            darkest = qMin(darkest, qGray(shot.pixel(x, y)));
    }
    return darkest;
}

} // namespace

class TestPlaceholder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void hintLighterThanText_data();
    void hintLighterThanText();

private:
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestPlaceholder::initTestCase()
{
    trustTestCa();
    m_server = std::make_unique<LocalHttpServer>(serverCertificate(), serverKey());
    m_server->reply(
        QStringLiteral("/PTV1/Public/verify"), HttpCannedAnswer::file(png()).withHeader("Content-Type", "image/png"));
    // The address must point at the local server before a row builds its login window, so that the
    // window's requests land here.
    TestDevConfig::pointAt(m_server->baseUrl(), QStringLiteral("student"));
    Translatelanguage::instance()->loadFileForTesting(QStringLiteral(PELTO_SHIPPED_LANGUAGES_DOC));
}

void TestPlaceholder::cleanupTestCase()
{
    m_server.reset();
    TestDevConfig::reset();
}

void TestPlaceholder::hintLighterThanText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("sms");
    QTest::newRow("user name") << QStringLiteral("editMobile") << false;
    QTest::newRow("password") << QStringLiteral("editPassword") << false;
    // In SMS mode the password field is tested again under the same object name; the mode switch
    // in the test is what sets this row apart from the one above.
    QTest::newRow("SMS code") << QStringLiteral("editPassword") << true;
    QTest::newRow("picture code") << QStringLiteral("editImageVerify") << true;
}

void TestPlaceholder::hintLighterThanText()
{
    QFETCH(QString, field);
    QFETCH(bool, sms);
    studentloginwidget window {LoginWindowBase::Hooks {}};
    window.init();
    window.setShouldAutoLogin(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (sms) {
        auto *modeButton = window.findChild<QPushButton *>(QStringLiteral("btnLoginMode"));
        QVERIFY(modeButton);
        QTest::mouseClick(modeButton, Qt::LeftButton);
        QVERIFY(window.isSmsMode());
    }

    QWidget *holder = window.findChild<QWidget *>(field);
    QVERIFY(holder);
    // The name may belong to the line edit itself or to a widget that wraps one, so both are
    // tried.
    auto *edit = qobject_cast<QLineEdit *>(holder);
    if (!edit)
        edit = holder->findChild<QLineEdit *>();
    QVERIFY(edit);
    const QString hint = edit->placeholderText();
    QVERIFY(!hint.isEmpty());
    // No text cursor in the picture: it is drawn in the text's own colour.
    edit->setEchoMode(QLineEdit::Normal);
    edit->clear();
    edit->clearFocus();
    QTRY_VERIFY(!edit->hasFocus());

    // The hint as shown, then the same words typed; each painted and flushed to the screen first.
    edit->repaint();
    int hintInk = 255;
    // Each retry grabs the screen again. A value under 240 proves that something has been painted;
    // a blank light field stays above it until the timeout.
    QTRY_VERIFY_WITH_TIMEOUT((hintInk = darkestInk(&window, edit)) < 240, 10000);
    // Typing the hint's own words gives both measurements the same glyphs. The normal echo set
    // above matters here: password bullets would compare different shapes.
    edit->setText(hint);
    edit->repaint();
    int textInk = 255;
    QTRY_VERIFY_WITH_TIMEOUT((textInk = darkestInk(&window, edit)) < 240, 10000);
    // Lower grey is darker, so the hint must be at least 40 levels lighter: hint 160 against text
    // 100 passes with 60, while 120 against 100 fails with 20.
    QVERIFY2(hintInk - textInk >= 40,
        qPrintable(QStringLiteral("hint ink %1, typed text ink %2 (grey levels)").arg(hintInk).arg(textInk)));
}

PELTO_QTEST_MAIN(TestPlaceholder)
#include "tst_placeholder.moc"
