// The help reminder after a student's successful report: a fixed acknowledgement line followed by the
// self-help pages picked for the reported issues.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <memory>

namespace Ui {
class WidgetHelpRemind;
}
class QTextBrowser;

class WidgetHelpRemind : public BaseMainWidget
{
    Q_OBJECT
public:
    static const QString kLeadLine;

    explicit WidgetHelpRemind(QWidget *parent = nullptr);
    ~WidgetHelpRemind() override;

    // The pages' HTML, shown after the acknowledgement line.
    void setRemedyText(const QString &text);
    QString remedyText() const { return m_text; }
    QTextBrowser *textBrowser() const;

public slots:
    void on_btnClose_clicked();
    void on_btnSubmit_clicked();

private:
    std::unique_ptr<Ui::WidgetHelpRemind> ui;
    QString m_text;
};
