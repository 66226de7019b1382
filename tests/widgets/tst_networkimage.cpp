/*
 * Fetches pictures through NetworkImageReplyHolder::downloadImage and checks the style sheet left
 * on a QLabel, the signals sent and the requests reaching a local HTTPS server. A local or refused
 * value is settled inside the call, which returns null; a download returns a holder whose start
 * and success or failure signals arrive later from the event loop. SheetRecorder can therefore
 * attach after the call and note the sheet at each signal. One server serves the whole run, while
 * pictures, window and label are made anew before each test.
 */
#include "core/Paths.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TestMain.h"
#include "tests/support/httpserver/LocalHttpServer.h"
#include "widgets/NetworkImageReplyHolder.h"
#include "widgets/StyleSheetUtil.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// Encodes in memory, so the same bytes can be served as an answer and compared with the stored
// file, or decoded and saved as a local picture.
QByteArray pngOf(const QColor &color, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The label's sheet at each of the holder's signals, in order.
struct SheetRecorder
{
    // The sheet is read inside the handlers, so one set after its signal would be recorded as
    // still the old one. The handlers keep the addresses of this recorder and the label, so both
    // must outlive the signals; with holder as context, the connections end when it is destroyed.
    SheetRecorder(NetworkImageReplyHolder *holder, QLabel *label)
    {
        QObject::connect(holder, &NetworkImageReplyHolder::signal_onStart, holder,
            [this, label] { steps << QStringLiteral("start:") + label->styleSheet(); });
        QObject::connect(holder, &NetworkImageReplyHolder::signal_onSuccess, holder, [this, label](QString path) {
            filePath = path;
            steps << QStringLiteral("success:") + label->styleSheet();
            ended = true;
        });
        QObject::connect(holder, &NetworkImageReplyHolder::signal_onFailure, holder, [this, label](int code) {
            failure = code;
            steps << QStringLiteral("failure:") + label->styleSheet();
            ended = true;
        });
    }
    // Returns at once if the end is already recorded, otherwise runs the event loop for up to 10
    // seconds; false means that neither success nor failure came.
    bool waitEnd()
    {
        return QTest::qWaitFor([this] { return ended; }, 10000);
    }

    QStringList steps;
    QString filePath;
    int failure = 0;
    bool ended = false;
};

QString sheetWith(const QString &image, bool asBackground = false)
{
    // Tests compare this text exactly, line breaks included. The two-argument arg() fills both
    // places in one pass, so a percent sign in the path is not taken for a placeholder.
    return QStringLiteral("QLabel#labelCover\n{\n%1:url(%2);\n}\n")
        .arg(asBackground ? QStringLiteral("background-image") : QStringLiteral("border-image"), image);
}

} // namespace

class TestNetworkImage : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase() once, but init() and cleanup() around each test function and
    // each of its data rows.
    void initTestCase();
    void init();
    void cleanup();
    void localPathShownAtOnce_data();
    void localPathShownAtOnce();
    void foreignLocalValuesRefused_data();
    void foreignLocalValuesRefused();
    void loadingThenPicture_data();
    void loadingThenPicture();
    void failureShowsFailurePictureUncropped();
    void missingPicturesAreSkipped();
    void secondRequestServedFromTheCache();
    void notAPictureNeverCrashes();
    void labelGoneBeforeTheAnswer();
    void untrustedCertificateFails();

private:
    QLabel *newLabel();
    NetworkImageReplyHolder *download(const QString &url, bool centerCrop = false, bool asBackground = false);

    std::unique_ptr<LocalHttpServer> m_tls;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_window;
    // Parent of the holders, so its child count shows whether a call left one behind.
    QObject m_owner;
    QString m_loading;
    QString m_failure;
    // Owned by m_window. download() passes whatever this points to, so a test assigns a new label
    // to aim the next request at it.
    QLabel *m_label = nullptr;
};

void TestNetworkImage::initTestCase()
{
    // Trust must be in place before the first connection, or the handshake with m_tls would fail
    // as it does in untrustedCertificateFails().
    pelto::test::trustTestCa();
    m_tls = std::make_unique<LocalHttpServer>(pelto::test::serverCertificate(), pelto::test::serverKey());
}

void TestNetworkImage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_loading = m_dir->filePath(QStringLiteral("loading.png"));
    m_failure = m_dir->filePath(QStringLiteral("failure.png"));
    QVERIFY(QImage::fromData(pngOf(Qt::gray, QSize(40, 40)), "PNG").save(m_loading));
    QVERIFY(QImage::fromData(pngOf(Qt::red, QSize(40, 80)), "PNG").save(m_failure));
    // The server outlives the single test, so old answers and requests are dropped here and
    // requestCount() starts from zero.
    m_tls->clearAnswers();
    m_tls->clearRequests();
    m_window = std::make_unique<QWidget>();
    m_label = newLabel();
}

void TestNetworkImage::cleanup()
{
    qDeleteAll(m_owner.children());
    m_window.reset();
}

QLabel *TestNetworkImage::newLabel()
{
    auto *label = new QLabel(m_window.get());
    // The name has to match the QLabel#labelCover selector passed by download(), or the sheet
    // would not apply. The 60 x 30 size below is the one the crop checks look for.
    label->setObjectName(QStringLiteral("labelCover"));
    label->setGeometry(0, 0, 60, 30);
    return label;
}

NetworkImageReplyHolder *TestNetworkImage::download(const QString &url, bool centerCrop, bool asBackground)
{
    return NetworkImageReplyHolder::downloadImage(
        &m_owner, url, m_label, QStringLiteral("QLabel#labelCover"), asBackground, centerCrop, m_failure, m_loading);
}

void TestNetworkImage::localPathShownAtOnce_data()
{
    QTest::addColumn<bool>("asBackground");
    QTest::newRow("border image") << false;
    QTest::newRow("background image") << true;
}

void TestNetworkImage::localPathShownAtOnce()
{
    QFETCH(bool, asBackground);
    // A picture fetched earlier, in the program's own picture folder.
    const QString local = joinPath(imageDownloadDir(), QStringLiteral("head.png"));
    QVERIFY(QImage::fromData(pngOf(Qt::blue, QSize(30, 30)), "PNG").save(local));

    NetworkImageReplyHolder *holder = download(local, false, asBackground);
    QVERIFY(!holder);
    QCOMPARE(m_label->styleSheet(), sheetWith(local, asBackground));
    // Nothing was created that could signal later.
    QCOMPARE(m_owner.children().size(), 0);
    QCOMPARE(m_tls->requestCount(), 0);
}

void TestNetworkImage::foreignLocalValuesRefused_data()
{
    // What a server or a peer may send instead of a picture address; "outside" is a picture file
    // outside the program's folders, "link" a link in the picture folder to it.
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("centerCrop");
    QTest::newRow("a file of the user's") << "outside" << true;
    QTest::newRow("a system file") << "/etc/passwd" << false;
    QTest::newRow("a file address") << "file:///etc/passwd" << false;
    QTest::newRow("dots out of the picture folder") << "dots" << true;
    QTest::newRow("a link out of the picture folder") << "link" << true;
    QTest::newRow("a relative path") << "head.png" << false;
    // The last three rows resemble addresses: ftp is a different scheme, http:/etc/passwd parses
    // with an empty host, and httpdocs/head.png merely begins with the letters http, so testing
    // the prefix alone would let it through.
    QTest::newRow("another scheme") << "ftp://example.test/head.png" << false;
    QTest::newRow("http without a host") << "http:/etc/passwd" << false;
    QTest::newRow("a word starting with http") << "httpdocs/head.png" << false;
}

void TestNetworkImage::foreignLocalValuesRefused()
{
    QFETCH(QString, value);
    QFETCH(bool, centerCrop);
    const QString outside = m_dir->filePath(QStringLiteral("private.png"));
    QVERIFY(QImage::fromData(pngOf(Qt::blue, QSize(30, 30)), "PNG").save(outside));
    if (value == QLatin1String("outside")) {
        value = outside;
    } else if (value == QLatin1String("dots")) {
        // The path begins with the picture folder yet resolves elsewhere: from /a/pictures to
        // /b/private.png it reads /a/pictures/../../b/private.png. The two checks below confirm
        // that the dots are there and the file exists, so a refusal cannot be put down to a
        // missing file.
        value = imageDownloadDir() + QLatin1Char('/') + QDir(imageDownloadDir()).relativeFilePath(outside);
        QVERIFY(value.contains(QLatin1String("/../")));
        QVERIFY(QFile::exists(value));
    } else if (value == QLatin1String("link")) {
        value = joinPath(imageDownloadDir(), QStringLiteral("link.png"));
        // QFile::link fails if the name is already taken, for instance by a link from an earlier
        // run.
        QFile::remove(value);
        QVERIFY(QFile::link(outside, value));
    }
    // Listed after private.png is written, so a later difference points to a file made by the
    // download call, such as a cropped copy.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files);

    pelto::test::MessageCapture capture;
    NetworkImageReplyHolder *holder = download(value, centerCrop);
    QVERIFY(!holder);
    // The failure picture, as drawn; no request, no crop beside the file, nothing left to signal.
    QCOMPARE(m_label->styleSheet(), sheetWith(m_failure));
    QCOMPARE(m_tls->requestCount(), 0);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), before);
    QCOMPARE(m_owner.children().size(), 0);
    QVERIFY(capture.contains(QStringLiteral("picture refused")));
}

void TestNetworkImage::loadingThenPicture_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("https") << "https";
    QTest::newRow("HTTPS in upper case") << "HTTPS";
}

void TestNetworkImage::loadingThenPicture()
{
    QFETCH(QString, scheme);
    const QByteArray picture = pngOf(Qt::green, QSize(64, 64));
    // The scheme is in the path too, so the two rows ask for different addresses. A copy cached by
    // the first row therefore cannot answer the second, which would leave requestCount() at 0.
    m_tls->reply(QStringLiteral("/covers/%1.png").arg(scheme), picture);
    QString url = m_tls->url(QStringLiteral("/covers/%1.png").arg(scheme));
    url.replace(0, 5, scheme);

    NetworkImageReplyHolder *holder = download(url);
    QVERIFY(holder);
    QCOMPARE(holder->parent(), &m_owner);
    SheetRecorder record(holder, m_label);
    QVERIFY(record.waitEnd());

    QCOMPARE(m_tls->requestCount(), 1);
    QVERIFY(!record.filePath.isEmpty());
    QFile stored(record.filePath);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    // Equal bytes show that the file is stored as received, not decoded and encoded again.
    QCOMPARE(stored.readAll(), picture);
    QCOMPARE(record.steps,
        QStringList({QStringLiteral("start:") + sheetWith(m_loading),
            QStringLiteral("success:") + sheetWith(record.filePath)}));
}

void TestNetworkImage::failureShowsFailurePictureUncropped()
{
    m_tls->reply(QStringLiteral("/covers/gone.png"), QByteArray("no such picture"), 404);
    NetworkImageReplyHolder *holder = download(m_tls->url(QStringLiteral("/covers/gone.png")), true);
    SheetRecorder record(holder, m_label);
    QVERIFY(record.waitEnd());

    QCOMPARE(record.failure, 203); // the download holder's code for a missing file
    // The loading picture was cropped to the label; the failure picture is shown as it is.
    const QString croppedLoading = centerCropCachePath(m_loading, QSize(60, 30));
    QVERIFY(QFile::exists(croppedLoading));
    QVERIFY(!QFile::exists(m_loading + QStringLiteral(".60_30")));
    QCOMPARE(record.steps,
        QStringList(
            {QStringLiteral("start:") + sheetWith(croppedLoading), QStringLiteral("failure:") + sheetWith(m_failure)}));
}

void TestNetworkImage::missingPicturesAreSkipped()
{
    m_tls->reply(QStringLiteral("/covers/gone.png"), QByteArray(), 500);
    // Called directly because download() passes pictures that exist. With both files absent the
    // signals still come, but the sheet stays empty.
    NetworkImageReplyHolder *holder = NetworkImageReplyHolder::downloadImage(&m_owner,
        m_tls->url(QStringLiteral("/covers/gone.png")), m_label, QStringLiteral("QLabel#labelCover"), false, false,
        m_dir->filePath(QStringLiteral("absent-failure.png")), m_dir->filePath(QStringLiteral("absent-loading.png")));
    SheetRecorder record(holder, m_label);
    QVERIFY(record.waitEnd());
    QVERIFY(record.failure != 0);
    QCOMPARE(record.steps, QStringList({QStringLiteral("start:"), QStringLiteral("failure:")}));
}

void TestNetworkImage::secondRequestServedFromTheCache()
{
    const QByteArray picture = pngOf(Qt::yellow, QSize(20, 20));
    m_tls->reply(QStringLiteral("/heads/7.png"), picture);
    const QString url = m_tls->url(QStringLiteral("/heads/7.png"));

    SheetRecorder first(download(url), m_label);
    QVERIFY(first.waitEnd());
    QCOMPARE(m_tls->requestCount(), 1);

    // A fresh label has an empty sheet, so the steps of the second run cannot be leftovers from
    // the first.
    m_label = newLabel();
    SheetRecorder second(download(url), m_label);
    QVERIFY(second.waitEnd());
    QCOMPARE(m_tls->requestCount(), 1);
    QCOMPARE(second.filePath, first.filePath);
    // An answer from the cache still sends start and then success after the call has returned, so
    // a caller can connect in the same way as for a real download.
    QCOMPARE(second.steps,
        QStringList(
            {QStringLiteral("start:") + sheetWith(m_loading), QStringLiteral("success:") + sheetWith(first.filePath)}));
}

void TestNetworkImage::notAPictureNeverCrashes()
{
    m_tls->reply(QStringLiteral("/covers/page.png"), QByteArray("<html>not a picture</html>"));
    // Cropped, the file cannot be read as a picture and the loading picture stays.
    SheetRecorder cropped(download(m_tls->url(QStringLiteral("/covers/page.png")), true), m_label);
    // The transfer itself worked, so success is reported with a file path although the body is no
    // picture.
    QVERIFY(cropped.waitEnd());
    QVERIFY(!cropped.filePath.isEmpty());
    QCOMPARE(
        cropped.steps.last(), QStringLiteral("success:") + sheetWith(centerCropCachePath(m_loading, QSize(60, 30))));

    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_label = newLabel();
    m_label->show();
    SheetRecorder plain(download(m_tls->url(QStringLiteral("/covers/page.png"))), m_label);
    QVERIFY(plain.waitEnd());
    // Qt draws nothing for a sheet image it cannot read.
    QCOMPARE(plain.steps.last(), QStringLiteral("success:") + sheetWith(plain.filePath));
    const QImage shown = m_label->grab().toImage();
    QVERIFY(!shown.isNull());
    // With nothing drawn the label has one uniform colour, so every pixel has to equal the corner
    // one.
    const QRgb corner = shown.pixel(0, 0);
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            QCOMPARE(shown.pixel(x, y), corner);
        }
    }
}

void TestNetworkImage::labelGoneBeforeTheAnswer()
{
    m_tls->reply(QStringLiteral("/covers/late.png"), pngOf(Qt::cyan, QSize(10, 10)));
    NetworkImageReplyHolder *holder = download(m_tls->url(QStringLiteral("/covers/late.png")));
    // A plain spy is used because the handlers of SheetRecorder would read the deleted label.
    QSignalSpy succeeded(holder, &NetworkImageReplyHolder::signal_onSuccess);
    // The event loop has not run since the request, so the label is gone before the answer is
    // handled. The holder has to cope with that and still report success.
    delete m_label;
    m_label = nullptr;
    QVERIFY(succeeded.wait(10000));
}

void TestNetworkImage::untrustedCertificateFails()
{
    LocalHttpServer untrusted(pelto::test::unknownCaServerCertificate(), pelto::test::unknownCaServerKey());
    untrusted.reply(QStringLiteral("/covers/x.png"), pngOf(Qt::black, QSize(10, 10)));
    SheetRecorder record(download(untrusted.url(QStringLiteral("/covers/x.png"))), m_label);
    QVERIFY(record.waitEnd());
    QVERIFY(record.failure != 0);
    // The TLS handshake fails before an HTTP request is sent, so the server counts none even
    // though it has an answer ready.
    QCOMPARE(untrusted.requestCount(), 0);
    QCOMPARE(record.steps.last(), QStringLiteral("failure:") + sheetWith(m_failure));
}

PELTO_QTEST_MAIN(TestNetworkImage)
#include "tst_networkimage.moc"
