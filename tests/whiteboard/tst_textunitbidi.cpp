// A long board text in a right-to-left script, alone or mixed with left-to-right words, painted a part at a
// time looks exactly as the whole text painted at once: the parts in their places, and a word that spans two
// parts still joined.
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "whiteboard/TextUnit.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>

using pelto::test::MessageCapture;

namespace {

const QString kFamily = QStringLiteral("DejaVu Sans");
constexpr int kBoardWidth = 1000;
constexpr int kBoardHeight = 120;

// The words again and again, a space between them, cut to length characters.
QString wordsTo(const QStringList &words, int length)
{
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += words.at(i % words.size()) + QLatin1Char(' ');
    return text.left(length);
}

QFont drawnFont(int size)
{
    QFont font(kFamily);
    font.setWeight(75);
    font.setPointSize(size);
    return font;
}

// The point size the unit paints at on the board, from its log line.
int drawnSize(TextUnit &unit)
{
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    MessageCapture capture;
    unit.drawPart(&probe, 0, 0, kBoardWidth, kBoardHeight, 0);
    const QRegularExpression pattern(QStringLiteral(R"(^AbsoluteRect:.* fontSize:(\d+)$)"));
    for (const QString &message : capture.messages(QtInfoMsg)) {
        const QRegularExpressionMatch match = pattern.match(message);
        if (match.hasMatch())
            return match.captured(1).toInt();
    }
    return 0;
}

// Pixels that differ by more than a trace in any channel.
int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *left = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *right = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (qAbs(qRed(left[x]) - qRed(right[x])) > 8 || qAbs(qGreen(left[x]) - qGreen(right[x])) > 8
                || qAbs(qBlue(left[x]) - qBlue(right[x])) > 8)
                ++count;
        }
    }
    return count;
}

int inkedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += line[x] != qRgb(255, 255, 255) ? 1 : 0;
    }
    return count;
}

const QStringList kArabic {QStringLiteral("مرحبا"), QStringLiteral("بالعالم"), QStringLiteral("الكتابة"),
    QStringLiteral("لا"), QStringLiteral("سلام"), QStringLiteral("١٢٣")};
const QStringList kHebrew {QStringLiteral("שלום"), QStringLiteral("עולם"), QStringLiteral("כתיבה"),
    QStringLiteral("ספר"), QStringLiteral("מורה")};
const QStringList kMixed {QStringLiteral("مرحبا"), QStringLiteral("hello"), QStringLiteral("بالعالم"),
    QStringLiteral("world 42"), QStringLiteral("שלום"), QStringLiteral("(abc)"), QStringLiteral("٣.١٤")};
const QStringList kLatin {QStringLiteral("The"), QStringLiteral("quick"), QStringLiteral("brown"),
    QStringLiteral("fox"), QStringLiteral("jumps"), QStringLiteral("over"), QStringLiteral("AVA"),
    QStringLiteral("Wolf")};

} // namespace

class TestTextUnitBidi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void partsPaintAsTheWholeText_data();
    void partsPaintAsTheWholeText();
};

void TestTextUnitBidi::initTestCase()
{
    // fonts-dejavu-core: without its Arabic and Hebrew letters both paintings would show the same empty boxes.
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase().writingSystems(kFamily);
    QVERIFY2(systems.contains(QFontDatabase::Arabic) && systems.contains(QFontDatabase::Hebrew),
        "DejaVu Sans with Arabic and Hebrew is needed (fonts-dejavu-core)");
}

void TestTextUnitBidi::partsPaintAsTheWholeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qreal>("ratio"); // the picture's pixel ratio
    QTest::addColumn<int>("pictureWidth"); // 0: wide enough for the longest line

    QTest::newRow("Arabic words") << wordsTo(kArabic, 460) << 1.0 << 0;
    // One joined word of 430 letters: every cut between parts falls inside it.
    QTest::newRow("Arabic, a word across the cuts")
        << QStringLiteral("بسم").repeated(143) + QStringLiteral("ل") << 1.0 << 0;
    QTest::newRow("Hebrew words") << wordsTo(kHebrew, 330) << 1.0 << 0;
    QTest::newRow("Arabic, Hebrew and English") << wordsTo(kMixed, 520) << 1.0 << 0;
    QTest::newRow("English first, then Arabic")
        << QStringLiteral("Lesson: ") + wordsTo(kArabic, 300) + QStringLiteral(" end 7") << 1.0 << 0;
    QTest::newRow("two long lines and a short one")
        << wordsTo(kArabic, 420) + QLatin1Char('\n') + wordsTo(kMixed, 250) + QLatin1Char('\n') + QStringLiteral("سلام")
        << 1.0 << 0;
    QTest::newRow("Arabic, pixel ratio 2") << wordsTo(kArabic, 260) << 2.0 << 0;
    // The picture shows the left of the line only: what lies beyond its right edge is left out, the rest is as it
    // was.
    QTest::newRow("Arabic, wider than the picture") << wordsTo(kArabic, 620) << 1.0 << 900;
    QTest::newRow("English words") << wordsTo(kLatin, 450) << 1.0 << 0;
}

void TestTextUnitBidi::partsPaintAsTheWholeText()
{
    QFETCH(QString, text);
    QFETCH(qreal, ratio);
    QFETCH(int, pictureWidth);

    TextUnit unit(Qt::blue, QStringLiteral("u1"), kFamily);
    unit.setText(text);
    QCOMPARE(unit.text(), text);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QVERIFY(unit.paintParts() >= 2);
    unit.setFontSize(2000);
    unit.setRect(QRect(QPoint(100, 300), QPoint(10000, 4500)));
    const int size = drawnSize(unit);
    QVERIFY(size > 0);

    // Both pictures the same: wide enough for the longest line unless the row says otherwise.
    QImage whole(QSize(1, 1) * ratio, QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(ratio);
    const QFont font = drawnFont(size);
    const QFontMetrics metrics(font, &whole);
    int widest = 0;
    for (const QString &line : lines)
        widest = qMax(widest, metrics.horizontalAdvance(line));
    const int width = pictureWidth > 0 ? pictureWidth : widest + 40;
    QVERIFY(pictureWidth == 0 || pictureWidth < widest);
    whole = QImage(QSize(width, kBoardHeight) * ratio, QImage::Format_ARGB32_Premultiplied);
    whole.setDevicePixelRatio(ratio);
    whole.fill(Qt::white);
    QImage parts = whole.copy();

    // The whole text at once, a line a call, where the unit places its lines.
    const QPoint corner = DrawLayer::toAbsolutePoint(unit.rect().topLeft(), kBoardWidth, kBoardHeight);
    {
        QPainter painter(&whole);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(Qt::blue);
        painter.setFont(font);
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(
                QPoint(corner.x(), corner.y() + metrics.ascent() + i * metrics.lineSpacing()), lines.at(i));
    }
    for (int part = 0; part < unit.paintParts(); ++part)
        unit.drawPart(&parts, 0, 0, kBoardWidth, kBoardHeight, part);

    QVERIFY(inkedPixels(whole) > 1000);
    const int differing = differingPixels(whole, parts);
    QVERIFY2(differing == 0,
        qPrintable(QStringLiteral("%1 of %2 pixels differ at %3 pt in %4 parts")
                       .arg(differing)
                       .arg(whole.width() * whole.height())
                       .arg(size)
                       .arg(unit.paintParts())));
}

PELTO_QTEST_MAIN(TestTextUnitBidi)
#include "tst_textunitbidi.moc"
