// The student's PDF whiteboard: erases and undoes only the student's own drawing, follows the page on which
// the teacher draws, and offers the helpdesk with self-help pages matched to the reported problems.
#pragma once

#include "whiteboard/WidgetWhiteBoard.h"

#include <QMap>
#include <QPointer>
#include <QVector>

class WidgetHelpRemind;
class WidgetHelpdeskStudent;

class WidgetWhiteBoardStudent : public WidgetWhiteBoard
{
    Q_OBJECT
public:
    // Tests hand in a document over an engine of their own.
    explicit WidgetWhiteBoardStudent(QWidget *parent, std::unique_ptr<MaterialDoc> document = nullptr);

    void setUserList(UserList *roster, const QString &classId) override;
    void showHelpdesk() override;
    void setClassChat(ClassChat *chat) override;

    // Page index 0..2 -> the HTML of that self-help page; missing or empty files leave no entry.
    void loadSelfRescuePages();
    // The same from another folder.
    void loadSelfRescuePages(const QString &folder);
    QMap<int, QString> selfRescuePages() const { return m_selfRescuePages; }
    // The whole file up to its first zero byte as UTF-8; empty (with a critical line) when it cannot be read.
    static QString readTextFile(const QString &path);

    WidgetHelpdeskStudent *helpdesk() const;
    WidgetHelpRemind *helpRemind() const;

public slots:
    void on_btnErase_clicked() override;
    void on_btnUndo_clicked() override;
    // After the student's helpdesk request was sent, with its issue tags.
    void onHelpdeskMsgSent(QVector<int> issueTags);

protected:
    // The board follows the teacher to the page the unit is on.
    void placeReceived(const ImMsgInfo &info, DrawLayer *unit, int page, bool passedOn) override;

private:
    QPointer<WidgetHelpdeskStudent> m_helpdesk;
    QPointer<WidgetHelpRemind> m_helpRemind;
    QMap<int, QString> m_selfRescuePages;
};
