/*
 * Wraps the line edit and icon label of a generated form and passes calls straight to them, so the
 * line edit itself holds the text and there is no copy to keep in step.
 */
#include "login/LineEditWithIcon.h"

#include "ui_LineEditWithIcon.h"

#include "login/PlaceholderLook.h"
#include "widgets/StyleSheetUtil.h"

LineEditWithIcon::LineEditWithIcon(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::LineEditWithIcon>())
{
    ui->setupUi(this);
    // Needs the line edit that setupUi has just created.
    keepPlaceholderLighter(ui->lineEdit);
}

// Defined here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares it.
LineEditWithIcon::~LineEditWithIcon() = default;

QString LineEditWithIcon::text() const
{
    return ui->lineEdit->text();
}

void LineEditWithIcon::setText(const QString &text)
{
    ui->lineEdit->setText(text);
}

void LineEditWithIcon::setPlaceholderText(const QString &text)
{
    ui->lineEdit->setPlaceholderText(text);
}

void LineEditWithIcon::setEchoMode(QLineEdit::EchoMode mode)
{
    ui->lineEdit->setEchoMode(mode);
}

QLineEdit *LineEditWithIcon::lineEdit() const
{
    // The form keeps ownership; callers must not delete it.
    return ui->lineEdit;
}

void LineEditWithIcon::hideIcon()
{
    ui->label_icon->hide();
}

void LineEditWithIcon::setFontSize(int px)
{
    StyleSheetUtil().setProperties(
        ui->lineEdit, QStringLiteral("QLineEdit"), QStringLiteral("font-size: %1px").arg(px));
}

void LineEditWithIcon::setTextColor(const QString &colour)
{
    StyleSheetUtil().setProperties(ui->lineEdit, QStringLiteral("QLineEdit"), QStringLiteral("color: %1").arg(colour));
}
