// The self-help reminder a student sees after a helpdesk request (a least form until the helpdesk is built).
#pragma once

#include <QWidget>

class QTextBrowser;

class WidgetHelpRemind : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetHelpRemind(QWidget *parent);
    ~WidgetHelpRemind() override;

    // A fixed first line followed by the given HTML.
    void setRemedyText(const QString &html);
    QString remedyText() const { return m_html; }

private:
    QTextBrowser *m_text = nullptr;
    QString m_html;
};
