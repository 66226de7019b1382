// The student's problem report: eight fixed issues, a description when "其他" is ticked, and one server
// message (the teacher's report payload) whose delivery result, matched by its token, closes the form.
#pragma once

#include "chat/HelpdeskSubmission.h"
#include "chat/WidgetHelpdeskTeacher.h"
#include "widgets/BaseMainWidget.h"

#include <QList>
#include <QVector>

#include <memory>

class QCheckBox;
class QTextEdit;
namespace Ui {
class WidgetHelpdeskStudent;
}
class QTimer;

class WidgetHelpdeskStudent : public BaseMainWidget
{
    Q_OBJECT
public:
    static constexpr int kDefaultSubmitTimeoutMs = WidgetHelpdeskTeacher::kDefaultSubmitTimeoutMs;

    explicit WidgetHelpdeskStudent(QWidget *parent = nullptr);
    ~WidgetHelpdeskStudent() override;

    void setClassId(const QString &classId) { m_classId = classId; }
    QString classId() const { return m_classId; }
    // How long a submit waits for its delivery result before it counts as failed.
    void setSubmitTimeout(int ms);
    // The class's chat the report goes through; not owned.
    void setClassChat(ClassChat *chat) { m_submission->setChat(chat); }
    ClassChat *classChat() const { return m_submission->chat(); }

    static QList<IssueTag> issueTable();

    QList<QCheckBox *> issueBoxes() const { return m_issueBoxes; }
    QTextEdit *textEdit() const;
    bool otherChecked() const { return m_otherChecked; }
    int submitToken() const { return m_submission->token(); }
    QVector<int> sentIssueTags() const { return m_sentIssueTags; }
    QTimer *submitTimer() const { return m_submission->timer(); }

signals:
    void signal_sentHelpdeskMsg(QVector<int> _issueTags);

public slots:
    void on_btnClose_clicked();
    void on_btnSubmit_clicked();
    void slot_other_state_changed(int state);
    void slot_sendMsgSuccess(int token);
    void slot_sendMsgFailure(int token, int errCode, QString errMsg);
    // No delivery result came for the pending submit in time.
    void slot_submitTimeout();

private:
    void initIssues();

    QString m_classId;
    QList<IssueTag> m_issues;
    QList<QCheckBox *> m_issueBoxes;
    bool m_otherChecked = false;
    QVector<int> m_sentIssueTags;
    HelpdeskSubmission *m_submission = nullptr;
    std::unique_ptr<Ui::WidgetHelpdeskStudent> ui;
};
