/*
 * Builds one row of labels in the constructor, with first texts and a picture in place, and
 * afterwards rewrites what those labels show. The setters write straight into the labels and keep
 * no copy, so the labels are the sole record of name, count and selection.
 */
#include "classroom/StudentInfoWidget.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace {

// Selection exists just as one of these two style sheets on the bar; there is no flag to read it
// back from.
const char kChecked[] = "background-color:rgb(240, 100, 80);";
const char kUnchecked[] = "background-color:rgb(255, 255, 255);";

// The parent owns the label and deletes it with itself, so the plain pointers kept by the row need
// no clean-up.
QLabel *label(QWidget *parent, const char *name, const QString &sheet)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(sheet);
    return l;
}

} // namespace

StudentInfoWidget::StudentInfoWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StudentInfoWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(274, 60);
    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 20, 0);

    // A new row starts in the selected colour and looks selected until setChecked(false) is
    // called.
    m_red = label(this, "label_red", QLatin1String(kChecked));
    m_red->setFixedSize(5, 60);
    row->addWidget(m_red);
    m_picture = label(this, "label_picture",
        QStringLiteral("width: 25.6px;\n  height: 25.5px;\nborder-radius:17px;\n  background-color: #006f85;"));
    m_picture->setFixedSize(34, 34);
    m_picture->setPixmap(QPixmap(QStringLiteral(":/image/class/peltoboy.png")));
    m_picture->setScaledContents(true);
    row->addWidget(m_picture);
    row->addSpacerItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_name = label(this, "label_name",
        QStringLiteral(
            "  width: 41px;\n  height: 18px;\n  font: 10pt \"微软雅黑\";\n  font-size: 16px;\n  color: #666666;"));
    m_name->setMaximumHeight(60);
    m_name->setText(tr("Leo"));
    row->addWidget(m_name);
    // The expanding spacer takes the spare width, so the praise icon, the x and the count stay at
    // the right whatever the length of the name.
    row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    QLabel *like = label(this, "label_like", QStringLiteral(" width: 20px;\n  height: 20px;\n  object-fit: contain;"));
    like->setMaximumHeight(60);
    like->setPixmap(QPixmap(QStringLiteral(":/image/class/praise.png")));
    row->addWidget(like);
    QLabel *multiply = label(this, "label_multiply", QString());
    multiply->setText(tr("x"));
    row->addWidget(multiply);
    m_likeNum = label(this, "label_likenum",
        QStringLiteral("width: 16px;\n  height: 16px;\n  font-family: MicrosoftSansSerif;\n  font-size: 16px;\n"
                       "  text-align: right;\n  color: #666666;"));
    m_likeNum->setMaximumHeight(60);
    m_likeNum->setText(tr("99"));
    row->addWidget(m_likeNum);
}

void StudentInfoWidget::setInfo(const QString &picturePath, int praiseCount, const QString &name)
{
    // A path that cannot be loaded gives a null image: the picture shown before then stays, which
    // may be that of an earlier call, while count and name still change.
    const QImage picture(picturePath);
    if (!picture.isNull())
        m_picture->setPixmap(
            QPixmap::fromImage(picture.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_likeNum->setText(QString::number(praiseCount));
    m_name->setText(name);
}

void StudentInfoWidget::setPraiseCount(int count)
{
    m_likeNum->setText(QString::number(count));
}

void StudentInfoWidget::setChecked(bool checked)
{
    m_red->setStyleSheet(QLatin1String(checked ? kChecked : kUnchecked));
}
