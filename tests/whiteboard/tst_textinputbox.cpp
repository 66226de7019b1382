// The text tool's box: its font from the style sheet, its growth with the text, the rectangle the
// board reads back, and its end on close.
#include "tests/support/MessageCapture.h"
#include "tests/support/TestMain.h"
#include "whiteboard/DrawingRules.h"
#include "whiteboard/TextInputBox.h"
#include "whiteboard/TextUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QPointer>
#include <QTextEdit>

#include <memory>

using pelto::test::MessageCapture;

// Drives the text box through its QTextEdit, by keys, setPlainText and the clipboard, and checks
// what the box then reports: line count, text width, size and the rectangle in board coordinates.
// Boxes are created with a board on the stack as parent, so one that is never closed goes with its
// board. Expected sizes come from the edit's own font metrics instead of fixed pixels, which lets
// the tests hold with whatever font the machine supplies. The last test carries the box's text on
// into a TextUnit and compares drawn pictures.
class TestTextInputBox : public QObject
{
    Q_OBJECT

private slots:
    void freshBoxHasAnEmptyRect();
    void growsWithItsText();
    void sameTextDoesNotResize();
    void closingDeletesIt();
    void holdsWhatATextMayHold_data();
    void holdsWhatATextMayHold();
    void writerDrawsItsTextAsThePeersDo();
};

namespace {

// Finds the edit by its object name, and the tests use the result without a null check, so the
// name "textEdit" has to stay as the box sets it.
QTextEdit *editOf(TextInputBox *box)
{
    return box->findChild<QTextEdit *>(QStringLiteral("textEdit"));
}

} // namespace

void TestTextInputBox::freshBoxHasAnEmptyRect()
{
    QWidget board;
    auto *box = new TextInputBox(&board, QColor(0xf5, 0x43, 0x30), 26, QString(), 75);
    QVERIFY(box->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(box->lineCount(), 0);
    // Zero lines holds only until the first edit: a box emptied again counts one line, as
    // sameTextDoesNotResize shows.
    QCOMPARE(box->textWidth(), 0);
    QVERIFY(box->editRect().isEmpty());

    // The style sheet carries the size and colour the board asked for.
    QTextEdit *edit = editOf(box);
    QCOMPARE(edit->font().pixelSize(), 26);
    QVERIFY(edit->styleSheet().contains(QStringLiteral("color:#f54330;")));
    const QFontMetrics metrics(edit->font());
    QCOMPARE(box->lineHeightWithMargin(), metrics.lineSpacing() + 22);
    // Room for eight average characters and two lines, plus 22 each way. The height keeps one line
    // to spare: one line of text still gives two line heights, two lines give three.
    QCOMPARE(box->size(), QSize(22 + 8 * metrics.averageCharWidth(), 22 + 2 * metrics.lineSpacing()));
}

void TestTextInputBox::growsWithItsText()
{
    QWidget board;
    board.resize(600, 400);
    auto *box = new TextInputBox(&board, Qt::black, 20, QString(), 75);
    box->move(40, 30);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    QTextEdit *edit = editOf(box);

    QTest::keyClicks(edit, QStringLiteral("ab"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClicks(edit, QStringLiteral("c"));

    QCOMPARE(box->plainText(), QStringLiteral("ab\nc"));
    QCOMPARE(box->lineCount(), 2);
    const QFontMetrics metrics(edit->font());
    // The widest line decides, here "ab" and not the later "c".
    QCOMPARE(box->textWidth(), metrics.horizontalAdvance(QStringLiteral("ab")));
    QCOMPARE(box->height(), metrics.lineSpacing() * 3 + 22);
    QCOMPARE(box->width(), 8 * metrics.averageCharWidth() + 22 + metrics.horizontalAdvance(QStringLiteral("ab")));

    // editRect() itself logs the message checked below, so the capture has to exist before the
    // call.
    MessageCapture capture;
    const QRect rect = box->editRect();
    // The rectangle is in the board's coordinates: the edit's place in the box plus the box's own
    // place at (40, 30). Its height is the two text lines alone, without the spare line or the 22.
    QCOMPARE(rect.topLeft(), edit->pos() + QPoint(40, 30));
    QCOMPARE(rect.size(), QSize(box->textWidth(), metrics.lineSpacing() * 2));
    QVERIFY(capture.hasMessage(QtInfoMsg,
        QStringLiteral("EditRect: (%1, %2, %3, %4) lineNum:2")
            .arg(rect.left())
            .arg(rect.top())
            .arg(rect.right())
            .arg(rect.bottom())));
}

void TestTextInputBox::sameTextDoesNotResize()
{
    QWidget board;
    auto *box = new TextInputBox(&board, Qt::black, 20, QString(), 75);
    QTextEdit *edit = editOf(box);
    edit->setPlainText(QStringLiteral("one\ntwo three"));
    QCOMPARE(box->lineCount(), 2);
    // A size the box would not choose itself, so any resize caused by setting the same text again
    // would show.
    box->resize(10, 10);
    edit->setPlainText(QStringLiteral("one\ntwo three"));
    QCOMPARE(box->size(), QSize(10, 10));
    edit->setPlainText(QString());
    QCOMPARE(box->lineCount(), 1);
    QCOMPARE(box->height(), QFontMetrics(edit->font()).lineSpacing() * 2 + 22);
}

void TestTextInputBox::closingDeletesIt()
{
    QWidget board;
    QPointer<TextInputBox> box = new TextInputBox(&board, Qt::black, 20, QString(), 75);
    board.show();
    box->close();
    // Closing only posts the deletion, and no event loop runs here to carry it out, so the
    // deferred delete is delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(box.isNull());
}

// Qt Test pairs this with holdsWhatATextMayHold by the _data suffix and runs that test once for
// each row.
void TestTextInputBox::holdsWhatATextMayHold_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    const QString line(TextUnit::kMaxChars, QLatin1Char('w'));
    QTest::newRow("a line of 120,000 characters") << QString(120000, QLatin1Char('w')) << line;
    QTest::newRow("a CJK line past the most")
        << QString(TextUnit::kMaxChars + 1, QChar(0x4e2d)) << QString(TextUnit::kMaxChars, QChar(0x4e2d));
    QString lines;
    for (int i = 0; i < 3 * TextUnit::kMaxLines; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    QString firstLines;
    for (int i = 0; i < TextUnit::kMaxLines; ++i)
        firstLines += QStringLiteral("line %1\n").arg(i);
    // The newline after the last kept line goes; with it the text would count one line more than
    // kMaxLines.
    firstLines.chop(1);
    QTest::newRow("more lines than the most") << lines << firstLines;
    // A character of two halves at the cut is left out whole.
    const QString pair = QString(TextUnit::kMaxChars - 1, QLatin1Char('w')) + QString::fromUcs4(U"\U0001F600");
    // The text is kMaxChars + 1 code units long, as the emoji takes two. A plain cut at kMaxChars
    // would leave half of it, so the kept text ends one short of the most.
    QTest::newRow("a surrogate pair at the cut") << pair << QString(TextUnit::kMaxChars - 1, QLatin1Char('w'));
    QTest::newRow("the most it holds") << line << line;
}

void TestTextInputBox::holdsWhatATextMayHold()
{
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    QWidget board;
    board.resize(600, 400);
    auto *box = new TextInputBox(&board, Qt::black, 20, QString(), 75);
    board.show();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    QTextEdit *edit = editOf(box);
    // Pasted, as a member would: the box keeps the start of it.
    QApplication::clipboard()->setText(pasted);
    edit->setFocus();
    edit->paste();
    // Sizes first, so a wrong cut fails with two short numbers before the long texts are compared.
    QCOMPARE(box->plainText().size(), kept.size());
    QCOMPARE(box->plainText(), kept);
    QCOMPARE(box->lineCount(), int(kept.count(QLatin1Char('\n'))) + 1);
    // Typing on at the end adds nothing once the box holds the most characters.
    if (kept.size() == TextUnit::kMaxChars) {
        QTest::keyClicks(edit, QStringLiteral("xyz"));
        QCOMPARE(box->plainText(), kept);
    }
}

// Qt Test finds the tests through the private slots of the class, so the one defined after this
// line runs as well.
PELTO_QTEST_MAIN(TestTextInputBox)
void TestTextInputBox::writerDrawsItsTextAsThePeersDo()
{
    // The box as the boards open it: the weight 75, bold.
    QWidget board;
    board.resize(800, 600);
    auto *box = new TextInputBox(&board, QColor(0x20, 0x20, 0x20), 22, QString(), 75);
    // Compared with the enum because its value depends on Qt: Bold is 75 in Qt 5 but 700 in Qt 6.
    QCOMPARE(editOf(box)->font().weight(), int(QFont::Bold));
    QCOMPARE(box->fontWeight(), int(QFont::Bold));
    editOf(box)->setPlainText(QStringLiteral("Hello Mia"));

    // What the writer's board keeps, and the same text as every other board makes it from the message (which
    // names no weight).
    const QSize surface(800, 600);
    std::unique_ptr<TextUnit> own(DrawingRules::textUnitFromBox(
        box, QColor(0x20, 0x20, 0x20), QStringLiteral("9001"), 22, QPoint(0, 0), surface));
    QVERIFY(own);
    QCOMPARE(own->fontWeight(), int(QFont::Bold));
    // No weight is set on the peer's unit, so the pictures can match only if a TextUnit draws bold
    // without being told.
    TextUnit peer(QColor(0x20, 0x20, 0x20), QStringLiteral("9001"), own->fontFamily());
    peer.setFontSize(own->fontSize());
    peer.setRect(own->rect());
    peer.setText(own->text());

    // Both units are drawn on a white image of the same size and format, so that comparing the
    // images compares the pixels.
    const auto drawn = [&surface](TextUnit &unit) {
        QImage image(surface, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        unit.draw(&image, 0, 0, surface.width(), surface.height());
        return image;
    };
    const QImage ownPicture = drawn(*own);
    QImage blank(surface, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    // Two empty pictures would be equal too, so this makes sure that something was drawn.
    QVERIFY(ownPicture != blank);
    QVERIFY2(ownPicture == drawn(peer), "the writer's board draws its text as the others draw it");
}

#include "tst_textinputbox.moc"
