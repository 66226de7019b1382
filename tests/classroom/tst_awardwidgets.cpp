// The award widgets: the award tile's selection by role and its praise text, the praise count's one thumb in
// every look (the selected tile's strip, a video tile's badge, the ranking list, the student's side), the more-gifts
// grid (order, clicks, the empty first cell, a second fill), the ranking row and the trophy tip.
#include "classroom/ModelWidgetVideo.h"
#include "classroom/QTrophyTipsWidget.h"
#include "classroom/StudentInfoWidget.h"
#include "classroom/WidgetMoreGifts.h"
#include "core/BuiltinSettings.h"
#include "tests/support/TestClassRole.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestRoles.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using pelto::test::useRoleSettings;

namespace {

// Searches the whole tree below the parent and gives null when no child has both the name and the
// type. The callers use the result at once, so a renamed child stops the test there.
template<typename T> T *child(QObject *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// Gives the sheet set on that widget itself, not what it inherits from its parents. The
// comparisons are on the literal text, so even a changed space in the sheet counts as a
// difference.
QString sheetOf(QObject *parent, const char *name)
{
    return child<QWidget>(parent, name)->styleSheet();
}

QListWidgetItem *itemAt(QListWidget *list, int row)
{
    return list->item(row);
}

// A tile beneath the bubble that counts the presses reaching it.
class PressCountingTile : public QWidget
{
public:
    // Stays 0 as long as the bubble above keeps its presses to itself.
    int presses = 0;

protected:
    // Counts before handing on to the base class. A press that a child widget accepts is not
    // passed up to its parent, so it is not counted here.
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        QWidget::mousePressEvent(event);
    }
};

} // namespace

// Children are reached by object name, and looks are checked through style sheet text or through
// pixels. Tests that depend on the role write role settings first and then build the tile, because
// the role goes in as a constructor argument.
class TestAwardWidgets : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_tmp;

    // Writes a red 95 x 95 picture and returns its path. The suffix of the name decides the file
    // format, and a second call with the same name overwrites the file.
    QString giftFile(const QString &name)
    {
        const QString path = m_tmp.filePath(name);
        QImage image(95, 95, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(path);
        return path;
    }

    // The click goes to the viewport, since that is the widget in which a list takes its mouse
    // events, and visualItemRect() gives its rectangle in the viewport's coordinates. The list
    // should be shown first so that its items are laid out.
    static void click(QListWidget *list, QListWidgetItem *item)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }

private slots:
    // Runs after each test and after each data row, so the role settings of one do not carry over
    // to the next.
    void cleanup() { setBuiltinSettingsFileForTesting(QString()); }

    // The praise count's picture is one thumb in every look: the plain one (ranking list, a tile not selected,
    // the student's side), the light one (a selected award tile's red strip, a video tile's dark badge) and
    // its hover. Same size, same shape (where a pixel is covered), each in its own colour.
    void praisePicturesAreOneThumb()
    {
        // All pictures are brought to the same format, so alpha and colour are read alike however
        // the files are stored.
        const QImage plain = QImage(QStringLiteral(":/image/class/praise.png")).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!plain.isNull());
        for (const char *name : {"praise_light", "praise_hover"}) {
            const QImage other = QImage(QStringLiteral(":/image/class/%1.png").arg(QLatin1String(name)))
                                     .convertToFormat(QImage::Format_ARGB32);
            // Must hold before the loop, which reads both pictures at the coordinates of the plain
            // one.
            QCOMPARE(other.size(), plain.size());
            int differing = 0;
            for (int y = 0; y < plain.height(); ++y) {
                for (int x = 0; x < plain.width(); ++x) {
                    // Only the coverage is compared, so the colours are free to differ. Small
                    // differences in edge smoothing pass: alpha 200 against 216 is accepted, 200
                    // against 217 counts as a differing pixel.
                    if (qAbs(qAlpha(plain.pixel(x, y)) - qAlpha(other.pixel(x, y))) > 16)
                        ++differing;
                }
            }
            QVERIFY2(
                differing == 0, qPrintable(QStringLiteral("%1: %2 pixels differ in shape").arg(name).arg(differing)));
        }
        // The light thumb is light: white on the red strip.
        const QImage light
            = QImage(QStringLiteral(":/image/class/praise_light.png")).convertToFormat(QImage::Format_ARGB32);
        const QColor middle = light.pixelColor(12, 13);
        // Lightness runs from 0 to 255. White gives 255, while the strip's red #f06450 gives (240
        // + 80) / 2 = 160 and would fail. The alpha check makes sure that the pixel belongs to the
        // thumb and not to the empty ground.
        QVERIFY(middle.alpha() > 200 && middle.lightness() > 230);
    }

    void awardTileSelection_data()
    {
        QTest::addColumn<bool>("student");
        // The flag that the signal carries on the first and on the second left click.
        QTest::addColumn<QList<bool>>("emitted");
        QTest::newRow("teacher flips") << false << QList<bool> {false, true};
        QTest::newRow("student never selects") << true << QList<bool> {false, false};
    }
    void awardTileSelection()
    {
        QFETCH(bool, student);
        QFETCH(QList<bool>, emitted);
        // Has to come before the tile is built, which asks for the role once, in its constructor
        // argument.
        useRoleSettings(m_tmp.path(), student);
        ModelWidgetVideo tile(pelto::test::programClassRole() == ClassRole::Teacher);
        tile.setUid(QStringLiteral("1001"));
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QSignalSpy selected(&tile, &ModelWidgetVideo::signal_isSelect);
        // The look before any click, against which the student's tile is compared after each one.
        const QString plainLook = sheetOf(&tile, "widget_data");

        QTest::mouseClick(&tile, Qt::LeftButton);
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).toString(), QStringLiteral("1001"));
        QCOMPARE(selected.at(0).at(1).toBool(), emitted.at(0));
        // A tile starts selected. The teacher's first click makes it false; the student's stays
        // true although the signal carried false, so for a student the emitted flag is not the
        // tile's state.
        QCOMPARE(tile.isSelected(), student); // the student role keeps its first state
        QCOMPARE(sheetOf(&tile, "widget_data"),
            student ? plainLook : QStringLiteral("QWidget#widget_data{background-color:#ffffff;}"));

        QTest::mouseClick(&tile, Qt::LeftButton);
        // The teacher's second click selects again and emits true; the student's emits false once
        // more.
        QCOMPARE(selected.at(1).at(1).toBool(), emitted.at(1));
        if (student) {
            QCOMPARE(sheetOf(&tile, "widget_data"), plainLook);
        } else {
            QCOMPARE(sheetOf(&tile, "widget_data"), QStringLiteral("QWidget#widget_data{background-color:#f06450;}"));
            QVERIFY(sheetOf(&tile, "label_nickname").contains(QStringLiteral("#ffffff")));
            QVERIFY(sheetOf(&tile, "label_likenum").contains(QStringLiteral("#ffffff")));
        }

        QTest::mouseClick(&tile, Qt::RightButton);
        QCOMPARE(selected.count(), 2); // other buttons change nothing
    }

    // The panel sets the look of a new tile before it is first shown; the strip must show that look.
    void awardTileLookBeforeFirstShow_data()
    {
        // The calls to setSelected in order, all made before the window is shown. Only the last
        // one may decide the colour of the strip.
        QTest::addColumn<QList<bool>>("looks");
        QTest::addColumn<QColor>("strip");
        QTest::newRow("selected") << QList<bool> {true} << QColor(0xf0, 0x64, 0x50);
        QTest::newRow("deselected") << QList<bool> {false} << QColor(Qt::white);
        QTest::newRow("deselected, then selected") << QList<bool> {false, true} << QColor(0xf0, 0x64, 0x50);
    }
    void awardTileLookBeforeFirstShow()
    {
        QFETCH(QList<bool>, looks);
        QFETCH(QColor, strip);
        useRoleSettings(m_tmp.path(), false);
        QWidget host;
        // The host owns the tile. It is still hidden while the looks are set, so the tile has not
        // been painted or polished by then.
        auto *tile = new ModelWidgetVideo(pelto::test::programClassRole() == ClassRole::Teacher, &host);
        for (const bool look : looks)
            tile->setSelected(look);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Left of the name label, inside the strip's left margin.
        const QImage shown = tile->grab().toImage();
        // Reads a painted pixel, 5 px from the left and 20 px above the bottom, because a style
        // sheet can hold the right text before it has taken effect on screen.
        QCOMPARE(shown.pixelColor(5, tile->height() - 20), strip);
    }

    // The tile is never shown here: the setters must write to the labels at once, without waiting
    // for a paint or a show.
    void awardTileTexts()
    {
        ModelWidgetVideo tile(pelto::test::programClassRole() == ClassRole::Teacher);
        auto *count = child<QLabel>(&tile, "label_likenum");
        QCOMPARE(count->text(), QStringLiteral("x0"));
        tile.setPraiseCount(12);
        QCOMPARE(count->text(), QStringLiteral("x12"));
        // Going back to zero writes "x0" again; the count is neither emptied nor left at 12.
        tile.setPraiseCount(0);
        QCOMPARE(count->text(), QStringLiteral("x0"));
        tile.setNickname(QStringLiteral("Mia"));
        QCOMPARE(child<QLabel>(&tile, "label_nickname")->text(), QStringLiteral("Mia"));
        QVERIFY(!child<QLabel>(&tile, "label_likepicture")->pixmap(Qt::ReturnByValue).isNull());
    }

    void moreGifts()
    {
        WidgetMoreGifts gifts;
        gifts.show();
        QVERIFY(QTest::qWaitForWindowExposed(&gifts));
        auto *list = child<QListWidget>(&gifts, "listWidget");
        QCOMPARE(list->count(), 1);
        // The first cell is enabled but not selectable, and it exists before any gift is set.
        QCOMPARE(itemAt(list, 0)->flags(), Qt::ItemIsEnabled);

        const QString twelve = giftFile(QStringLiteral("12.png"));
        const QString big = giftFile(QStringLiteral("110.png"));
        // Handed over as 12, 110 and expected as 110, 12. That matches the order of the names as
        // text, where "110" comes before "12" because 1 sorts before 2 in the second place;
        // ascending numbers would give 12 first.
        gifts.setGiftFiles({{QStringLiteral("12"), twelve}, {QStringLiteral("110"), big}});
        QCOMPARE(list->count(), 3);
        QCOMPARE(itemAt(list, 1)->data(Qt::UserRole).value<UserDataItem>().fileName, QStringLiteral("110"));
        QCOMPARE(itemAt(list, 2)->data(Qt::UserRole).value<UserDataItem>().fileName, QStringLiteral("12"));
        // A gift shows its picture alone; its name travels only in the item's data.
        QVERIFY(itemAt(list, 1)->text().isEmpty());

        QSignalSpy sent(&gifts, &WidgetMoreGifts::signal_sendGift);
        // With the empty cell at row 0 and 110 at row 1, row 2 is gift 12. The signal carries
        // first the name, then the path.
        click(list, itemAt(list, 2));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("12"));
        QCOMPARE(sent.at(0).at(1).toString(), twelve);
        click(list, itemAt(list, 0));
        QCOMPARE(sent.count(), 1); // the empty first cell

        // A second fill replaces the gifts and keeps the empty first cell.
        const QString five = giftFile(QStringLiteral("5.png"));
        gifts.setGiftFiles({{QStringLiteral("5"), five}});
        QCOMPARE(list->count(), 2);
        // The empty cell is recognised by having no user data at all, which sets it apart from a
        // gift whose picture cannot be read.
        QVERIFY(!itemAt(list, 0)->data(Qt::UserRole).isValid());
        QCOMPARE(itemAt(list, 1)->data(Qt::UserRole).value<UserDataItem>().filePath, five);
    }

    void moreGiftsFailures()
    {
        WidgetMoreGifts gifts;
        auto *list = child<QListWidget>(&gifts, "listWidget");
        // Has to be registered before the call that logs. The text must match exactly, and the
        // test fails if the message does not come.
        QTest::ignoreMessage(QtCriticalMsg, "Init gift list widget failed.");
        gifts.setGiftFiles({});
        QCOMPARE(list->count(), 1);

        // An unreadable picture still gives an item that reports its gift.
        gifts.show();
        // The click helper needs the items laid out, so the window is shown before the gift is
        // clicked.
        QVERIFY(QTest::qWaitForWindowExposed(&gifts));
        // Only a path; no file of this name is written by the tests.
        const QString missing = m_tmp.filePath(QStringLiteral("7.png"));
        gifts.setGiftFiles({{QStringLiteral("7"), missing}});
        QSignalSpy sent(&gifts, &WidgetMoreGifts::signal_sendGift);
        click(list, itemAt(list, 1));
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(1).toString(), missing);

        QSignalSpy closed(&gifts, &WidgetMoreGifts::signal_closeWidget);
        QTest::mouseClick(child<QWidget>(&gifts, "btnClose"), Qt::LeftButton);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!gifts.isVisible());
    }

    void studentInfoRow()
    {
        StudentInfoWidget row;
        // A new row is checked from the start: the red mark is there before setChecked is called.
        QCOMPARE(sheetOf(&row, "label_red"), QStringLiteral("background-color:rgb(240, 100, 80);"));
        row.setChecked(false);
        QCOMPARE(sheetOf(&row, "label_red"), QStringLiteral("background-color:rgb(255, 255, 255);"));
        row.setChecked(true);
        QCOMPARE(sheetOf(&row, "label_red"), QStringLiteral("background-color:rgb(240, 100, 80);"));

        auto *picture = child<QLabel>(&row, "label_picture");
        // Copies of a pixmap share its cache key, so an equal key later means that the label still
        // holds the very same default picture.
        const qint64 defaultKey = picture->pixmap(Qt::ReturnByValue).cacheKey();
        QVERIFY(!picture->pixmap(Qt::ReturnByValue).isNull());
        row.setInfo(m_tmp.filePath(QStringLiteral("nothing.png")), 0, QStringLiteral("Mia"));
        QCOMPARE(picture->pixmap(Qt::ReturnByValue).cacheKey(), defaultKey);
        QCOMPARE(child<QLabel>(&row, "label_likenum")->text(), QStringLiteral("0"));
        // The sign has a label of its own, so the count label holds just "7", unlike the award
        // tile, whose single label reads "x12".
        QCOMPARE(child<QLabel>(&row, "label_multiply")->text(), QStringLiteral("x"));
        QCOMPARE(child<QLabel>(&row, "label_name")->text(), QStringLiteral("Mia"));

        row.setInfo(giftFile(QStringLiteral("face.png")), 7, QStringLiteral("Mia"));
        QVERIFY(picture->pixmap(Qt::ReturnByValue).cacheKey() != defaultKey);
        // The file is 95 px wide, so it must have been scaled down to fit the label.
        QVERIFY(picture->pixmap(Qt::ReturnByValue).width() <= 34);
        row.setPraiseCount(8);
        QCOMPARE(child<QLabel>(&row, "label_likenum")->text(), QStringLiteral("8"));
    }

    void trophyTipPress_data()
    {
        QTest::addColumn<int>("buttonValue");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
        QTest::newRow("middle") << int(Qt::MiddleButton);
    }
    void trophyTipPress()
    {
        QFETCH(int, buttonValue);
        const auto button = Qt::MouseButton(buttonValue);
        PressCountingTile tile;
        tile.resize(300, 200);
        // The tile owns the bubble, and as its parent it would receive any press that the bubble
        // let through.
        auto *tip = new QTrophyTipsWidget(&tile);
        tip->move(0, 100);
        tile.show();
        tip->show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QSignalSpy pressed(tip, &QTrophyTipsWidget::signal_toSendPressMsg);
        // Through the window, on the picture inside the bubble.
        QTest::mousePress(tile.windowHandle(), button, {}, QPoint(50, 120));
        // The bubble covers rows 100 to 155 of the tile (top 100, height 56), so the point (50,
        // 120) is (50, 20) inside it. Each button must be reported once.
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(tile.presses, 0);
        // Ends the press, so no button is still held down when the next data row starts.
        QTest::mouseRelease(tile.windowHandle(), button, {}, QPoint(50, 120));
        QCOMPARE(tip->size(), QSize(244, 56));
    }
};

PELTO_QTEST_MAIN(TestAwardWidgets)
#include "tst_awardwidgets.moc"
