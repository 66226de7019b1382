/*
 * Shows one row of course content, either two words side by side or one sentence. Both setters
 * follow the same path: choose the badge, fill the labels, let them take their new size, then set
 * the row height from the label heights. setSentence hides the second label and setWordPair does
 * not show it again, so a row stays with one kind of content.
 */
#include "home/CourseContentItem.h"

#include "ui_CourseContentItem.h"

#include "widgets/StyleSheetUtil.h"

#include <QDebug>

CourseContentItem::CourseContentItem(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CourseContentItem>())
{
    ui->setupUi(this);
    ui->labWord1->adjustSize();
    ui->labWord2->adjustSize();
}

CourseContentItem::~CourseContentItem() = default;

// A word of 22 characters comes back unchanged; one of 25 becomes 22 characters, a line break and
// the last 3.
QString CourseContentItem::breakLongWord(const QString &word)
{
    // Only one break, however long the word: the label wraps the rest where it can.
    if (word.length() <= kWordBreakAt)
        return word;
    QString broken = word;
    broken.insert(kWordBreakAt, QLatin1Char('\n'));
    return broken;
}

void CourseContentItem::setWordPair(const QString &firstWord, const QString &secondWord, bool firstRow)
{
    setBadge(firstRow ? QStringLiteral("word") : QStringLiteral("none"));
    ui->labWord1->setText(breakLongWord(firstWord));
    ui->labWord1->adjustSize();
    ui->labWord2->setText(breakLongWord(secondWord));
    ui->labWord2->adjustSize();
    // Both heights are read only after adjustSize, because setText alone leaves the label at its
    // old size. The taller label decides the row height.
    const int first = ui->labWord1->height();
    const int second = ui->labWord2->height();
    resize(width(), first > second ? first : second);
}

void CourseContentItem::setSentence(const QString &sentence, bool firstRow)
{
    ui->labWord2->hide();
    // Hiding the label does not remove the gap before it, so the spacer is shrunk too. The layout
    // must be invalidated afterwards, or it keeps using the old spacer size.
    ui->spacerBeforeSecond->changeSize(0, 0);
    ui->horizontalLayout->invalidate();
    setBadge(firstRow ? QStringLiteral("sentence") : QStringLiteral("none"));
    ui->labWord1->setText(sentence);
    ui->labWord1->adjustSize();
    qDebug() << "preview: sentence item width:" << width() << "label height:" << ui->labWord1->height();
    // The minimum height of the row keeps a one-line sentence at 30 pixels.
    resize(width(), ui->labWord1->height() - 30);
}

QString CourseContentItem::badge() const
{
    return ui->labPic->property("badge").toString();
}

QLabel *CourseContentItem::firstLabel() const
{
    return ui->labWord1;
}

QLabel *CourseContentItem::secondLabel() const
{
    return ui->labWord2;
}

void CourseContentItem::setBadge(const QString &badge)
{
    StyleSheetUtil::setLook(ui->labPic, "badge", badge);
}
