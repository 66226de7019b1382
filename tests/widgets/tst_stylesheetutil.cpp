/*
 * Tests the style sheet editor, the picture styling built on it, and some free helpers that check
 * or measure text. Style sheet tests set a sheet on a label, change it through the utility and
 * compare the whole rewritten text, so order and layout count as much as values. Picture tests
 * draw striped images into a temporary folder, let setLabelImageStyle() crop them to the label's
 * size and read the result back from the crop cache. Failures are checked through captured log
 * messages as well as return values, and must leave the label's sheet as it was.
 */
#include "core/Paths.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "widgets/StyleSheetUtil.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

using pelto::test::MessageCapture;

class TestStyleSheetUtil : public QObject
{
    Q_OBJECT
private slots:
    void setProperty_data();
    void setProperty();
    void setProperties_data();
    void setProperties();
    void shortcutsAndNullWidget();
    void centerCrop_data();
    void centerCrop();
    void cropCacheReuse();
    void cropOfUnsizedWidget();
    void imageStyleFailures_data();
    void imageStyleFailures();
    void textChecks_data();
    void textChecks();
    void urlDomain_data();
    void urlDomain();
    void longestLine();

private:
    // Three stripes (red, green, blue) along the longer side.
    QString writeStripes(const QSize &size);
    // Shared by the tests of this object and deleted with it, so the pictures last for the whole
    // run.
    QTemporaryDir m_tmp;
};

// Integer bounds are computed from the full length each time, so stripes meet without a gap even
// when it does not divide by three: 200 gives 0-66, 66-133 and 133-200. A square image counts as
// wide. Returns the path of the saved file.
QString TestStyleSheetUtil::writeStripes(const QSize &size)
{
    // A new file name for each picture matters because the crop cache path is derived from the
    // picture's path: with a reused name, an earlier test's crop of the same size could be picked
    // up.
    static int n = 0;
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    const bool wide = size.width() >= size.height();
    const int length = wide ? size.width() : size.height();
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    for (int i = 0; i < 3; ++i) {
        const int from = length * i / 3;
        const int to = length * (i + 1) / 3;
        const QRect stripe = wide ? QRect(from, 0, to - from, size.height()) : QRect(0, from, size.width(), to - from);
        painter.fillRect(stripe, colours[i]);
    }
    // The painter must be finished before the image is saved, as an image should not be read while
    // it is being painted on.
    painter.end();
    const QString path = m_tmp.filePath(QStringLiteral("stripes%1.png").arg(++n));
    image.save(path, "PNG");
    return path;
}

// Each row gives a sheet, one property to set, and the full text expected afterwards. The
// rewritten form is uniform: section name, brace, one key:value; per line without indentation or a
// space after the colon, closing brace, line feed.
void TestStyleSheetUtil::setProperty_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty sheet") << QString() << "QWidget"
                                 << "background-color"
                                 << "red"
                                 << "QWidget\n{\nbackground-color:red;\n}\n";
    // Section and key are matched without regard to case, and the sheet's own spelling wins:
    // "qlabel" finds QLabel, and "color" sets the value of Color.
    QTest::newRow("lower-case section keeps both spellings") << "QLabel\n{\n\tColor: #646464;\n\tfont-size: 18px;\n}"
                                                             << "qlabel"
                                                             << "color"
                                                             << "#ffffff"
                                                             << "QLabel\n{\nColor:#ffffff;\nfont-size:18px;\n}\n";
    // Declarations outside any section do not survive; even the ones with other keys, such as
    // font-size, are gone from the result.
    QTest::newRow("unsectioned sheet is replaced")
        << "color: #ffffff;\nbackground-color: rgba(255, 255, 255,0);\nfont-size: 12px;\nborder-radius: 1px;"
        << "QLabel"
        << "color"
        << "red"
        << "QLabel\n{\ncolor:red;\n}\n";
    QTest::newRow("one-line rule is replaced") << "QLabel { color: red; }"
                                               << "QLabel"
                                               << "color"
                                               << "blue"
                                               << "QLabel\n{\ncolor:blue;\n}\n";
    // Carriage returns, a semicolon after the closing brace and a space before that semicolon are
    // all accepted on input and left out of the output. The section already exists but is empty,
    // so it gains the key in its place.
    QTest::newRow("new key and new section are appended")
        << "QLabel\r\n{\r\n  color:red;\r\n};\r\nQLabel#labelTitle\n{\n} ;"
        << "QLabel#labeltitle"
        << "border"
        << "none"
        << "QLabel\n{\ncolor:red;\n}\nQLabel#labelTitle\n{\nborder:none;\n}\n";
    QTest::newRow("missing section goes last")
        << "QLabel\n{\ncolor:red;\n}"
        << "QWidget#widgetPane"
        << "background"
        << "white"
        << "QLabel\n{\ncolor:red;\n}\nQWidget#widgetPane\n{\nbackground:white;\n}\n";
    // Only the first colon separates key from value; splitting at each one would cut the resource
    // path in url(:/...) short.
    QTest::newRow("value with a colon survives a rewrite")
        << "QLabel\n{\nborder-image: url(:/image/loading/1.png);\n}"
        << "QLabel"
        << "color"
        << "red"
        << "QLabel\n{\nborder-image:url(:/image/loading/1.png);\ncolor:red;\n}\n";
    // QFrame has no closing brace, so neither its name nor its content reaches the result, while
    // the complete section before it is kept.
    QTest::newRow("unclosed section is dropped") << "QLabel\n{\ncolor:red;\n}\nQFrame\n{\ncolor:blue;"
                                                 << "QLabel"
                                                 << "color"
                                                 << "green"
                                                 << "QLabel\n{\ncolor:green;\n}\n";
    // The search stops at the first matching key, so the second color line keeps its old value.
    QTest::newRow("duplicate keys stay, the first is set") << "QLabel\n{\ncolor:red;\ncolor:blue;\n}"
                                                           << "QLabel"
                                                           << "COLOR"
                                                           << "green"
                                                           << "QLabel\n{\ncolor:green;\ncolor:blue;\n}\n";
}

void TestStyleSheetUtil::setProperty()
{
    QFETCH(QString, sheet);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QLabel label;
    label.setStyleSheet(sheet);
    StyleSheetUtil().setProperty(&label, section, key, value);
    // QTEST compares with the column of that name in the current row, so "expected" needs no
    // QFETCH.
    QTEST(label.styleSheet(), "expected");
}

void TestStyleSheetUtil::setProperties_data()
{
    QTest::addColumn<QString>("properties");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("critical");

    QTest::newRow("no trailing semicolon") << "color:red"
                                           << "QLabel\n{\ncolor:red;\n}\n"
                                           << QStringList();
    // The same rule as for whole sheets: the piece is cut at its first colon, which leaves the one
    // inside url() in the value.
    QTest::newRow("split at the first colon") << "border-image: url(:/x/1.png)"
                                              << "QLabel\n{\nborder-image:url(:/x/1.png);\n}\n"
                                              << QStringList();
    QTest::newRow("two pieces") << "color:red;background-color:blue;"
                                << "QLabel\n{\ncolor:red;\nbackground-color:blue;\n}\n"
                                << QStringList();
    // A piece without a colon is logged twice, skipped, and does not stop the pieces after it.
    QTest::newRow("bad piece before a good one")
        << "bad;color:red;"
        << "QLabel\n{\ncolor:red;\n}\n"
        << QStringList {QStringLiteral("style:bad doesn't contain : sign"), QStringLiteral("wrong style:bad")};
}

void TestStyleSheetUtil::setProperties()
{
    QFETCH(QString, properties);
    QFETCH(QStringList, critical);
    QLabel label;
    MessageCapture capture;
    StyleSheetUtil().setProperties(&label, QStringLiteral("QLabel"), properties);
    QTEST(label.styleSheet(), "expected");
    // The complete list is compared, so the rows with well-formed input also prove that nothing
    // critical was logged.
    QCOMPARE(capture.messages(QtCriticalMsg), critical);
}

void TestStyleSheetUtil::shortcutsAndNullWidget()
{
    QLabel label;
    StyleSheetUtil::setColor(&label, QStringLiteral("QLabel"), QStringLiteral("#646464"));
    StyleSheetUtil::setBackgroundColor(&label, QStringLiteral("QLabel"), QStringLiteral("rgba(0,0,0,0)"));
    // The lower-case name must find the QLabel section made by the first call; otherwise a second
    // section would appear in the sheet.
    StyleSheetUtil::setBorderImage(&label, QStringLiteral("qlabel"), QStringLiteral("url(:/image/login/logo.png)"));
    QCOMPARE(label.styleSheet(),
        QStringLiteral("QLabel\n{\ncolor:#646464;\nbackground-color:rgba(0,0,0,0);\n"
                       "border-image:url(:/image/login/logo.png);\n}\n"));

    MessageCapture capture;
    // The static shortcuts pass over a null widget without a word, while setProperty() itself logs
    // a critical message; both must return without touching the pointer.
    StyleSheetUtil::setColor(nullptr, QStringLiteral("QLabel"), QStringLiteral("red"));
    QVERIFY(capture.messages().isEmpty());
    StyleSheetUtil().setProperty(nullptr, QStringLiteral("QLabel"), QStringLiteral("color"), QStringLiteral("red"));
    QVERIFY(capture.hasMessage(QtCriticalMsg, QStringLiteral("empty widget")));
}

void TestStyleSheetUtil::centerCrop_data()
{
    QTest::addColumn<QSize>("imageSize");
    QTest::addColumn<QSize>("widgetSize");
    QTest::addColumn<bool>("middleStripeOnly");

    // Three times the widget's aspect: the middle stripe is exactly what the widget shows.
    QTest::newRow("wide image") << QSize(240, 60) << QSize(160, 120) << true;
    // Covering 160x120 takes a factor of 2, which makes the picture 160x360. The crop keeps rows
    // 120 to 240, exactly the green stripe that ran from 60 to 120 in the original.
    QTest::newRow("tall image") << QSize(80, 180) << QSize(160, 120) << true;
    QTest::newRow("same aspect") << QSize(320, 240) << QSize(160, 120) << false;
    // Less elongated than the widget: the other side must be cropped, or the picture is squeezed.
    QTest::newRow("square image, tall widget") << QSize(90, 90) << QSize(120, 160) << false;
    // The width decides the factor, 300 / 200 = 1.5, giving 300x225; the surplus height is cut
    // down to 100. In the square row the height decides: 90x90 becomes 160x160, and 20 columns go
    // from each side.
    QTest::newRow("wide image, wider widget") << QSize(200, 150) << QSize(300, 100) << false;
}

void TestStyleSheetUtil::centerCrop()
{
    QFETCH(QSize, imageSize);
    QFETCH(QSize, widgetSize);
    QFETCH(bool, middleStripeOnly);
    const QString path = writeStripes(imageSize);
    QLabel label;
    // The label is never shown, so its size has to be set explicitly; the crop is made for exactly
    // this size.
    label.setGeometry(QRect(QPoint(0, 0), widgetSize));

    // Of the three flags, the first chooses background-image when true and border-image when
    // false, the second asks for the crop, and the third forces a new crop even if one is cached.
    QVERIFY(setLabelImageStyle(&label, QStringLiteral("QLabel"), path, false, true, false));

    const QString cached = centerCropCachePath(path, widgetSize);
    // The crop goes to the picture folder's crop cache, never beside the picture.
    QVERIFY(cached.startsWith(imageDownloadDir() + QLatin1Char('/')));
    // Looks in the picture's own folder for files named after it with something appended, as a
    // crop stored next to its source would be.
    QCOMPARE(
        QDir(QFileInfo(path).path()).entryList({QFileInfo(path).fileName() + QStringLiteral(".*")}), QStringList());
    QCOMPARE(label.styleSheet(), QStringLiteral("QLabel\n{\nborder-image:url(%1);\n}\n").arg(cached));
    const QImage crop = QImage(cached).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(crop.size(), widgetSize);
    // The centre of the picture scaled to cover the widget.
    const QImage scaled = QImage(path).scaled(widgetSize, Qt::KeepAspectRatioByExpanding, Qt::FastTransformation);
    // The expected picture is built here independently: scale to cover, then cut the middle. Fast
    // scaling copies pixels without blending, so the comparison can be exact. Both sides are
    // brought to one format first, because images of different formats do not compare equal and a
    // reloaded PNG may have another one.
    const QImage centre = scaled
                              .copy((scaled.width() - widgetSize.width()) / 2,
                                  (scaled.height() - widgetSize.height()) / 2, widgetSize.width(), widgetSize.height())
                              .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(crop, centre);
    // Opposite corners are enough: if the crop were off to either side, one of them would show red
    // or blue.
    if (middleStripeOnly) {
        for (const QPoint &p : {QPoint(0, 0), QPoint(crop.width() - 1, crop.height() - 1)})
            QCOMPARE(QColor(crop.pixel(p)), QColor(Qt::green));
    }
}

// The cache is keyed by picture path and widget size and its content is not checked on reuse, so a
// planted file of a different size reveals whether a call reused the entry or cropped again.
void TestStyleSheetUtil::cropCacheReuse()
{
    const QString path = writeStripes(QSize(240, 60));
    QLabel label;
    label.setGeometry(0, 0, 160, 120);
    QVERIFY(setLabelImageStyle(&label, QStringLiteral("QLabel"), path, true, true, false));
    const QString cached = centerCropCachePath(path, QSize(160, 120));
    QCOMPARE(label.styleSheet(), QStringLiteral("QLabel\n{\nbackground-image:url(%1);\n}\n").arg(cached));

    // Something else under the cache name: reused as it stands...
    QImage marker(4, 4, QImage::Format_ARGB32);
    marker.fill(Qt::yellow);
    // Overwrites the crop made by the first call; the 4x4 size cannot be mistaken for a real
    // 160x120 crop.
    QVERIFY(marker.save(cached, "PNG"));
    QVERIFY(setLabelImageStyle(&label, QStringLiteral("QLabel"), path, true, true, false));
    QCOMPARE(QImage(cached).size(), QSize(4, 4));
    // ...unless the caller asks for a fresh crop.
    QVERIFY(setLabelImageStyle(&label, QStringLiteral("QLabel"), path, true, true, true));
    QCOMPARE(QImage(cached).size(), QSize(160, 120));
    QCOMPARE(label.styleSheet(), QStringLiteral("QLabel\n{\nbackground-image:url(%1);\n}\n").arg(cached));
}

// A label without a size gives nothing to crop to. The call still succeeds: it uses the uncropped
// picture itself, logs one warning and leaves no file in the cache for size 0x0.
void TestStyleSheetUtil::cropOfUnsizedWidget()
{
    const QString path = writeStripes(QSize(240, 60));
    QLabel label;
    label.setGeometry(0, 0, 0, 0);
    MessageCapture capture;
    QVERIFY(setLabelImageStyle(&label, QStringLiteral("QLabel"), path, false, true, false));
    QCOMPARE(label.styleSheet(), QStringLiteral("QLabel\n{\nborder-image:url(%1);\n}\n").arg(path));
    QCOMPARE(capture.messages(QtWarningMsg).size(), 1);
    QVERIFY(!QFile::exists(centerCropCachePath(path, QSize(0, 0))));
}

void TestStyleSheetUtil::imageStyleFailures_data()
{
    QTest::addColumn<bool>("withWidget");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("critical");
    QTest::addColumn<bool>("blockCache");

    QTest::newRow("no widget") << false << "QLabel"
                               << ":/image/login/logo.png"
                               << "label is null" << false;
    // The widget and the picture are the same as in the unwritable-cache row, so the empty section
    // name is what has to be refused.
    QTest::newRow("no section") << true << ""
                                << ":/image/login/logo.png"
                                << "styleSheetSectionName is empty" << false;
    QTest::newRow("missing picture") << true << "QLabel"
                                     << "/nonexistent/picture.png"
                                     << "load imageFilePath:/nonexistent/picture.png failed" << false;
    // A file where the crop folder belongs: the cropped copy cannot be written.
    QTest::newRow("cache not writable") << true << "QLabel"
                                        << ":/image/login/logo.png"
                                        << "file open failed" << true;
}

void TestStyleSheetUtil::imageStyleFailures()
{
    QFETCH(bool, withWidget);
    QFETCH(QString, section);
    QFETCH(QString, path);
    QFETCH(QString, critical);
    QFETCH(bool, blockCache);
    const QString cropFolder = joinPath(imageDownloadDir(), QStringLiteral("crop"));
    if (blockCache) {
        // removeRecursively() also succeeds when the folder does not exist, so this works whether
        // or not an earlier test has made a crop. The empty file then takes the folder's name, and
        // no folder can be created there. Closing it is left to the end of the block.
        QVERIFY(QDir(cropFolder).removeRecursively());
        QFile blocker(cropFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    QLabel label;
    label.setGeometry(0, 0, 32, 32);
    const QString before = QStringLiteral("QLabel\n{\ncolor:red;\n}\n");
    label.setStyleSheet(before);
    MessageCapture capture;
    QVERIFY(!setLabelImageStyle(withWidget ? &label : nullptr, section, path, false, true, false));
    // Exactly one critical message is expected, so a failed check must end the call before a later
    // one can complain as well.
    QCOMPARE(capture.messages(QtCriticalMsg), QStringList {critical});
    // A failure must leave the sheet untouched, including when the crop was already computed and
    // only saving it failed.
    QCOMPARE(label.styleSheet(), before);
    if (blockCache)
        QVERIFY(QFile::remove(cropFolder));
}

void TestStyleSheetUtil::textChecks_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");

    // The limits are inclusive: 6 and 12 characters pass, 5 and 13 do not.
    QTest::newRow("password 5") << "password"
                                << "12345" << false;
    QTest::newRow("password 6") << "password"
                                << "123456" << true;
    QTest::newRow("password 12") << "password"
                                 << "abcdefghijkl" << true;
    QTest::newRow("password 13") << "password"
                                 << "abcdefghijklm" << false;
    QTest::newRow("mobile 1 + 10 digits") << "mobile"
                                          << "13800138000" << true;
    QTest::newRow("mobile leading 2") << "mobile"
                                      << "23800138000" << false;
    QTest::newRow("mobile 10 digits") << "mobile"
                                      << "1380013800" << false;
    // In many regular expression dialects "$" also matches just before a final line feed, so a
    // pattern anchored that way would let this row through; the whole text has to match.
    QTest::newRow("mobile trailing line feed") << "mobile"
                                               << "13800138000\n"
                                               << false;
    QTest::newRow("year/month") << "yearMonth"
                                << "2024/3" << true;
    // The month may have one or two digits after the slash, and the year needs four.
    QTest::newRow("year/two-digit month") << "yearMonth"
                                          << "2024/12" << true;
    QTest::newRow("year/three-digit month") << "yearMonth"
                                            << "2024/123" << false;
    QTest::newRow("short year") << "yearMonth"
                                << "24/3" << false;
    QTest::newRow("dash") << "yearMonth"
                          << "2024-03" << false;
}

void TestStyleSheetUtil::textChecks()
{
    QFETCH(QString, check);
    QFETCH(QString, text);
    bool result = false;
    // The first column picks the function to call. Anything but the first two names ends up at the
    // year/month check, so a misspelt name in a new row would quietly test the wrong function.
    if (check == QLatin1String("password"))
        result = isPasswordLengthValid(text);
    else if (check == QLatin1String("mobile"))
        result = isMobileNumber(text);
    else
        result = isYearMonthText(text);
    QTEST(result, "valid");
}

void TestStyleSheetUtil::urlDomain_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("domain");

    // The result runs from the scheme to the first slash after the host, slash included; the path
    // is dropped.
    QTest::newRow("https") << "https://api.example.com/PTV1/Config/getAll"
                           << "https://api.example.com/";
    QTest::newRow("inside a text") << "see http://cdn-1.example.org/a.png please"
                                   << "http://cdn-1.example.org/";
    QTest::newRow("ftp") << "ftp://files.example.net/x"
                         << "ftp://files.example.net/";
    QTest::newRow("no scheme") << "www.example.com/x" << QString();
    // The slash after the host is required: without it nothing is found, even though the address
    // is otherwise complete.
    QTest::newRow("no slash after the host") << "https://example.com" << QString();
    // The port belongs to the result, and a numeric host is accepted like a name.
    QTest::newRow("port") << "http://127.0.0.1:8080/a/b.zip"
                          << "http://127.0.0.1:8080/";
    // Bounded work on a long text without a slash.
    QTest::newRow("long host, no slash") << "http://" + QString(5000, QLatin1Char('a')) << QString();
}

void TestStyleSheetUtil::urlDomain()
{
    // An empty result is how findUrlDomain() says that it found nothing.
    QFETCH(QString, text);
    QTEST(findUrlDomain(text), "domain");
}

void TestStyleSheetUtil::longestLine()
{
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    // Both start at -1, a value no successful call can leave behind, so the checks show that the
    // outputs were really written.
    int width = -1;
    int index = -1;

    QVERIFY(longestLineWidth(font, {QStringLiteral("abc"), QStringLiteral("abc")}, &width, &index));
    QCOMPARE(index, 0);
    QCOMPARE(width, metrics.horizontalAdvance(QStringLiteral("abc")));

    QVERIFY(longestLineWidth(
        font, {QStringLiteral("a"), QStringLiteral("abcdef"), QStringLiteral("abcdef")}, &width, &index));
    QCOMPARE(index, 1);
    QCOMPARE(width, metrics.horizontalAdvance(QStringLiteral("abcdef")));

    MessageCapture capture;
    QVERIFY(!longestLineWidth(font, {}, &width, &index));
    QVERIFY(capture.hasMessage(QtWarningMsg, QStringLiteral("lines is empty.")));
    // With no lines the call returns false, logs a warning and does not write the index, which
    // still holds the 1 from the call before.
    QCOMPARE(index, 1);
}

// Because the class with Q_OBJECT is declared in a source file and not in a header, its generated
// moc code has to be included at the end, after the declaration.
PELTO_QTEST_MAIN(TestStyleSheetUtil)
#include "tst_stylesheetutil.moc"
