// The teacher's phrase chat panel: up to two student buttons, the teacher phrases in English and Send.
#pragma once

#include "chat/WidgetChatBase.h"

#include <memory>

namespace Ui {
class WidgetChat;
}

class WidgetChat : public WidgetChatBase
{
    Q_OBJECT
public:
    explicit WidgetChat(QWidget *parent = nullptr);
    ~WidgetChat() override;

    void setStudentInfo(QString avatarUrl, QString nickname, int index) override;
    void setStudentHeadPic(QString filePath, QString studentName) override;
    void resetSelection() override;

    // The teacher phrases as the panel shows them: the English text of pair i of the teacher list, and the
    // Chinese text paired with an English one (empty without a match).
    static QString teacherPhrase(int index);
    static QString teacherChinese(const QString &english);

    // The text as shown in width px of the name labels' font: whole when it fits, else elided on the right.
    QString elideName(const QString &text, int width) const;

    QString curCheckedUser() const { return m_curCheckedUser; }
    QString firstStudentName() const { return m_stuOneName; }
    QString secondStudentName() const { return m_stuTwoName; }

public slots:
    void on_btnStuOne_clicked();
    void on_btnStuTwo_clicked();
    void on_pushButton_clicked();
    void on_btncloseWidgetChat_clicked();

protected:
    QPushButton *sendButton() const override;
    QVBoxLayout *expressionLayout() const override;
    bool canActivateSend() const override { return !m_curCheckedUser.isEmpty(); }
    bool dragsWith(Qt::MouseButtons buttons) const override;

private:
    void setStudentChosen(int which, bool chosen);
    // The student button pressed: that one chosen, the other not; sending opens once a sentence is picked.
    void chooseStudent(int chosen, const QString &name);

    std::unique_ptr<Ui::WidgetChat> ui;
    QString m_curCheckedUser;
    QString m_stuOneName;
    QString m_stuTwoName;
};
