// The rounded white input box with an icon on its left, of the student login and registration pages.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include <memory>

namespace Ui {
class LineEditWithIcon;
}

class LineEditWithIcon : public QWidget
{
    Q_OBJECT
public:
    explicit LineEditWithIcon(QWidget *parent = nullptr);
    ~LineEditWithIcon() override;

    QString text() const;
    void setText(const QString &text);
    void setPlaceholderText(const QString &text);
    void setEchoMode(QLineEdit::EchoMode mode);
    QLineEdit *lineEdit() const;
    void hideIcon();
    // Each edits its own property of the line edit's sheet and keeps the others.
    void setFontSize(int px);
    void setTextColor(const QString &colour);

private:
    std::unique_ptr<Ui::LineEditWithIcon> ui;
};
