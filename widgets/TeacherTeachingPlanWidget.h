// The small lesson plan popup of the teacher's class window: a title, a close button and one link
// that opens the class's plan in the browser.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <QString>

class QLabel;
class QPushButton;

class TeacherTeachingPlanWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit TeacherTeachingPlanWidget(QWidget *parent = nullptr);

    // Stores the address and links "Access Lesson Plan" to it.
    void setPlanUrl(const QString &url);
    QString planUrl() const { return m_planUrl; }

public slots:
    // Opens the stored address (not the link text, which is only its escaped copy), then closes.
    void slot_linkActivated(const QString &link);
    void on_closePushButton_clicked();

private:
    QString m_planUrl;
    QLabel *m_labelAccess = nullptr;
    QPushButton *m_closeButton = nullptr;
};
