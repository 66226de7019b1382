// A class video tile showing a member's test picture: the tile's own marks over the picture (the trophy badge,
// the enlarge button, the name and the signal icon) leave the member's uid and frame counter in the picture
// readable, at the sizes the class windows give their tiles; and the name reads over any picture, light or dark.
#include "classroom/WidgetVideo.h"
#include "classroom/WidgetVideoItemS.h"
#include "classroom/WidgetVideoItemT.h"
#include "platform/rtc/synthetic/SyntheticPattern.h"
#include "session/UserList.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QHash>
#include <QLabel>
#include <QRegion>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

using pelto::test::SignedIn;
using pelto::test::useRole;

namespace {

// The stand-in engines' picture size.
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;
// The luma of the pattern's digits; its ramp stays below it.
constexpr uint8_t kDigitLuma = 235;

struct TestFrame
{
    QImage picture;
    // Where the uid and the counter are drawn, in the picture's pixels.
    QRegion digits;
};

TestFrame testFrame(uint32_t uid, uint32_t counter)
{
    std::vector<uint8_t> y(kFrameWidth * kFrameHeight);
    std::vector<uint8_t> u(size_t(synthrtc::chromaWidth(kFrameWidth) * synthrtc::chromaHeight(kFrameHeight)));
    std::vector<uint8_t> v(u.size());
    synthrtc::fillPattern({y.data(), u.data(), v.data(), kFrameWidth, synthrtc::chromaWidth(kFrameWidth),
                              synthrtc::chromaWidth(kFrameWidth)},
        kFrameWidth, kFrameHeight, uid, counter);
    TestFrame frame;
    frame.picture = QImage(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    for (int row = 0; row < kFrameHeight; ++row) {
        for (int column = 0; column < kFrameWidth; ++column) {
            const uint8_t luma = y[size_t(row * kFrameWidth + column)];
            frame.picture.setPixel(column, row, qRgb(luma, luma, luma));
            if (luma == kDigitLuma)
                frame.digits += QRect(column, row, 1, 1);
        }
    }
    return frame;
}

// The picture's digits where the tile's view draws them (the whole picture over the whole view).
QRegion digitsInTile(const TestFrame &frame, const WidgetVideoItem &tile)
{
    const WidgetVideo *view = tile.getVideoWidget();
    const QPoint origin = view->mapTo(&tile, QPoint(0, 0));
    QRegion out;
    for (const QRect &pixel : frame.digits) {
        const int left = pixel.left() * view->width() / kFrameWidth;
        const int top = pixel.top() * view->height() / kFrameHeight;
        const int right = (pixel.right() + 1) * view->width() / kFrameWidth;
        const int bottom = (pixel.bottom() + 1) * view->height() / kFrameHeight;
        out += QRect(origin + QPoint(left, top), origin + QPoint(right, bottom) - QPoint(1, 1));
    }
    return out;
}

// What a label paints: its text's box inside it, not the whole label.
QRect paintedText(const QLabel *label)
{
    const QRect inside = label->contentsRect();
    const QRect text = label->fontMetrics().boundingRect(inside, int(label->alignment()), label->text());
    return text.intersected(inside);
}

double linear(int channel)
{
    const double s = channel / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

double contrast(QRgb a, QRgb b)
{
    const auto luminance
        = [](QRgb c) { return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c)); };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

Utility::UserInfo member(const QString &name, const QString &uid, int type)
{
    Utility::UserInfo info;
    info.name = name;
    info.uid = uid;
    info.type = type;
    info.praiseCount = 1;
    return info;
}

} // namespace

class TestTileOverlays : public QObject
{
    Q_OBJECT
private slots:
    void marksLeaveDigitsReadable_data();
    void marksLeaveDigitsReadable();
    void nameReadsOverAnyPicture_data();
    void nameReadsOverAnyPicture();

private:
    QTemporaryDir m_tmp;
};

void TestTileOverlays::marksLeaveDigitsReadable_data()
{
    QTest::addColumn<bool>("teacherRole");
    QTest::addColumn<bool>("studentTile");
    QTest::addColumn<QSize>("size");
    // The class windows' column: a third of a full-HD window's height, the form's own size, and the rows of a
    // class with five students.
    const QList<QSize> sizes {QSize(424, 318), QSize(260, 195), QSize(221, 166)};
    for (const QSize &size : sizes) {
        const QString at = QStringLiteral(" %1x%2").arg(size.width()).arg(size.height());
        QTest::newRow(qPrintable(QStringLiteral("teacher sees a student") + at)) << true << true << size;
        QTest::newRow(qPrintable(QStringLiteral("teacher's own tile") + at)) << true << false << size;
        QTest::newRow(qPrintable(QStringLiteral("student sees herself") + at)) << false << true << size;
        QTest::newRow(qPrintable(QStringLiteral("student sees the teacher") + at)) << false << false << size;
    }
}

void TestTileOverlays::marksLeaveDigitsReadable()
{
    QFETCH(bool, teacherRole);
    QFETCH(bool, studentTile);
    QFETCH(QSize, size);
    const QString ownUid = teacherRole ? QStringLiteral("30001") : QStringLiteral("20001");
    useRole(m_tmp.path(), !teacherRole, ownUid, SignedIn::Both);
    const ClassRole role = teacherRole ? ClassRole::Teacher : ClassRole::Student;
    std::unique_ptr<WidgetVideoItem> tile;
    if (studentTile)
        tile = std::make_unique<WidgetVideoItemS>(ClassCapabilities::forRole(role));
    else
        tile = std::make_unique<WidgetVideoItemT>(ClassCapabilities::forRole(role));
    const Utility::UserInfo shown = studentTile ? member(QStringLiteral("Mia"), QStringLiteral("20001"), 1)
                                                : member(QStringLiteral("Olsen"), QStringLiteral("30001"), 2);
    tile->setUserInfo(shown);
    tile->setJoined(true);
    // The teacher's own tile offers the enlarged video.
    if (!studentTile)
        tile->setShowEnlargeBtn(true);
    tile->setFixedSize(size);
    const TestFrame frame = testFrame(shown.uid.toUInt(), 88888);
    tile->getVideoWidget()->setVideoImage(frame.picture);
    tile->muteVideo(false);
    tile->show();
    QVERIFY(QTest::qWaitForWindowExposed(tile.get()));

    const QRegion digits = digitsInTile(frame, *tile);
    QVERIFY(!digits.isEmpty());
    QStringList covering;
    for (const char *name : {"btnVideoEnlarge", "widgetPraise", "labelSignal"}) {
        auto *mark = tile->findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(mark != nullptr, name);
        if (mark->isVisible() && digits.intersects(QRect(mark->mapTo(tile.get(), QPoint(0, 0)), mark->size())))
            covering << QLatin1String(name);
    }
    auto *name = tile->findChild<QLabel *>(QStringLiteral("nickName"));
    QVERIFY(name != nullptr && name->isVisible());
    if (digits.intersects(paintedText(name).translated(name->mapTo(tile.get(), QPoint(0, 0)))))
        covering << name->text();
    QVERIFY2(covering.isEmpty(), qPrintable(QStringLiteral("over the uid or counter: ") + covering.join(", ")));
}

void TestTileOverlays::nameReadsOverAnyPicture_data()
{
    QTest::addColumn<bool>("teacherRole");
    QTest::addColumn<bool>("studentTile");
    QTest::addColumn<qint64>("penColour"); // the student's pen colour the teacher sees her name in; -1: none
    QTest::addColumn<QColor>("picture");
    const QList<QPair<const char *, QColor>> pictures {{"white wall", QColor(255, 255, 255)},
        {"pale yellow", QColor(250, 240, 190)}, {"light grey", QColor(200, 200, 200)},
        {"mid grey", QColor(128, 128, 128)}, {"dark room", QColor(10, 10, 10)}};
    // Pen colours are 0xAABBGGRR; 0 is drawn blue.
    const QList<QPair<const char *, qint64>> pens {{"blue (none chosen)", 0}, {"red", 0xFF0000FF},
        {"yellow", 0xFF00FFFF}, {"green", 0xFF00C000}, {"white", 0xFFFFFFFF}};
    for (const auto &picture : pictures) {
        QTest::addRow("teacher's own tile, %s", picture.first) << true << false << qint64(-1) << picture.second;
        QTest::addRow("student sees the teacher, %s", picture.first) << false << false << qint64(-1) << picture.second;
        QTest::addRow("student sees herself, %s", picture.first) << false << true << qint64(-1) << picture.second;
        for (const auto &pen : pens) {
            QTest::addRow("teacher sees a student in %s, %s", pen.first, picture.first)
                << true << true << pen.second << picture.second;
        }
    }
}

void TestTileOverlays::nameReadsOverAnyPicture()
{
    QFETCH(bool, teacherRole);
    QFETCH(bool, studentTile);
    QFETCH(qint64, penColour);
    QFETCH(QColor, picture);
    const QString ownUid = teacherRole ? QStringLiteral("30001") : QStringLiteral("20001");
    useRole(m_tmp.path(), !teacherRole, ownUid, SignedIn::Both);
    const ClassRole role = teacherRole ? ClassRole::Teacher : ClassRole::Student;
    std::unique_ptr<WidgetVideoItem> tile;
    if (studentTile)
        tile = std::make_unique<WidgetVideoItemS>(ClassCapabilities::forRole(role));
    else
        tile = std::make_unique<WidgetVideoItemT>(ClassCapabilities::forRole(role));
    Utility::UserInfo shown = studentTile ? member(QStringLiteral("Mia"), QStringLiteral("20001"), 1)
                                          : member(QStringLiteral("Olsen"), QStringLiteral("30001"), 2);
    if (penColour >= 0)
        shown.penColor = double(penColour);
    tile->setUserInfo(shown);
    tile->setJoined(true);
    tile->setFixedSize(260, 195);
    QImage frame(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    frame.fill(picture);
    tile->getVideoWidget()->setVideoImage(frame);
    tile->muteVideo(false);
    tile->show();
    QVERIFY(QTest::qWaitForWindowExposed(tile.get()));

    // The pixels of the name's text box: the commonest is what the letters lie on, and the letters' own
    // colour stands out from it the most (their antialiased edges lie between the two).
    auto *name = tile->findChild<QLabel *>(QStringLiteral("nickName"));
    QVERIFY(name != nullptr && name->isVisible());
    const QRect box = paintedText(name).translated(name->mapTo(tile.get(), QPoint(0, 0)));
    QVERIFY(!box.isEmpty());
    const QImage drawn = tile->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            ++counts[drawn.pixel(x, y) & RGB_MASK];
    }
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    double best = 1.0;
    QRgb letters = ground;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double c = contrast(it.key(), ground);
        if (c > best) {
            best = c;
            letters = it.key();
        }
    }
    // What easy reading of small text asks: 4.5 to 1.
    QVERIFY2(best >= 4.5,
        qPrintable(QStringLiteral("letters %1 on %2: %3 to 1")
                       .arg(QColor(letters).name(), QColor(ground).name())
                       .arg(best, 0, 'f', 2)));
}

PELTO_QTEST_MAIN(TestTileOverlays)
#include "tst_tileoverlays.moc"
