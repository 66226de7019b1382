// The small lesson plan popup of the teacher's class window: a title, a close button and one link
// that opens the class's plan in the browser.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <QString>

#include <memory>

namespace Ui {
class TeacherTeachingPlanWidget;
}

class TeacherTeachingPlanWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit TeacherTeachingPlanWidget(QWidget *parent = nullptr);
    ~TeacherTeachingPlanWidget() override;

    // Stores the address and links "Access Lesson Plan" to it.
    void setPlanUrl(const QString &url);
    QString planUrl() const { return m_planUrl; }

public slots:
    // Opens the stored address (not the link text, which is only its escaped copy), then closes.
    void slot_linkActivated(const QString &link);
    void on_closePushButton_clicked();

private:
    std::unique_ptr<Ui::TeacherTeachingPlanWidget> ui;
    QString m_planUrl;
};
