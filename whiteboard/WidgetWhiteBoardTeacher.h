// The teacher's PDF whiteboard: erases the whole page, announces page turns to the class and offers the
// teacher's helpdesk.
#pragma once

#include "whiteboard/WidgetWhiteBoard.h"

#include <QPointer>

class WidgetHelpdeskTeacher;
class WidgetSendHelpdeskMsgSuccess;

class WidgetWhiteBoardTeacher : public WidgetWhiteBoard
{
    Q_OBJECT
public:
    // Tests hand in a document over an engine of their own.
    explicit WidgetWhiteBoardTeacher(QWidget *parent, std::unique_ptr<MaterialDoc> document = nullptr);

    void setUserList(UserList *roster, const QString &classId) override;
    void showHelpdesk() override;
    void setClassChat(ClassChat *chat) override;

    WidgetHelpdeskTeacher *helpdesk() const;
    WidgetSendHelpdeskMsgSuccess *sentNotice() const;

public slots:
    void on_btnPrePage_clicked() override;
    void on_btnNextPage_clicked() override;
    void on_btnErase_clicked() override;
    void on_btnUndo_clicked() override;
    void onHelpdeskMsgSent();

private:
    QPointer<WidgetHelpdeskTeacher> m_helpdesk;
    QPointer<WidgetSendHelpdeskMsgSuccess> m_sentNotice;
};
