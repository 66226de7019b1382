// The teacher's helpdesk form: the member concerned, problem categories on two tabs, a description of at most
// 30 words, one optional screenshot, and a report sent to the service as one server message whose delivery
// result (matched by its token) closes the form.
#pragma once

#include "chat/HelpdeskSubmission.h"
#include "widgets/BaseMainWidget.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

namespace Ui {
class WidgetHelpdeskTeacher;
}
class BaseEntity;
class EntityNetworkReplyHolder;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTimer;
class UserCheckBox;
class UserList;
class WidgetScreen;
class WidgetWordCount;

// One problem category: the box's label and the id sent in "issueTags".
struct IssueTag
{
    QString text;
    int tagId = 0;
};

class WidgetHelpdeskTeacher : public BaseMainWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxWords = 30;
    static constexpr int kDefaultSubmitTimeoutMs = HelpdeskSubmission::kDefaultTimeoutMs;

    explicit WidgetHelpdeskTeacher(QWidget *parent = nullptr);
    ~WidgetHelpdeskTeacher() override;

    // The owner's fill-in: the class id and one box per roster member, in roster order (earlier boxes go).
    void setUserList(UserList *roster, const QString &classId);
    // How long a submit waits for its delivery result before it counts as failed.
    void setSubmitTimeout(int ms);
    // The class's chat the report goes through; not owned.
    void setClassChat(ClassChat *chat) { m_submission->setChat(chat); }
    ClassChat *classChat() const { return m_submission->chat(); }

    static QList<IssueTag> technicalTable();
    static QList<IssueTag> nonTechnicalTable();

    QString classId() const { return m_classId; }
    int submitToken() const { return m_submission->token(); }
    bool hasScreenshot() const { return m_hasScreenshot; }
    QString lastText() const { return m_lastText; }
    QList<QCheckBox *> technicalBoxes() const { return m_technicalBoxes; }
    QList<QCheckBox *> nonTechnicalBoxes() const { return m_nonTechnicalBoxes; }
    QList<UserCheckBox *> userBoxes() const { return m_userBoxes; }
    WidgetWordCount *wordCount() const { return m_wordCount; }
    QTextEdit *textEdit() const;
    QTabWidget *tabWidget() const;
    QLabel *labelUrl() const;
    QTimer *submitTimer() const { return m_submission->timer(); }
    WidgetScreen *screenCapture() const;

signals:
    void signal_sentHelpdeskMsg();

public slots:
    void on_btnScreenshot_clicked();
    void slot_finishedScreenshot(QString filePath);
    void on_btnSubmit_clicked();
    void on_btnClose_clicked();
    void slot_onSuccess_uploadImg(QString response);
    void slot_onFailure_uploadImg(BaseEntity baseEntity);
    void slot_sendMsgSuccess(int token);
    void slot_sendMsgFailure(int token, int errCode, QString errMsg);
    void on_textEdit_textChanged();
    void on_tabWidget_currentChanged(int index);
    void slot_onUser_select(int state);
    void on_btnRemoveScreenShot_clicked();
    // No delivery result came for the pending submit in time.
    void slot_submitTimeout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void initIssueTags();
    void placeWordCount();
    void setTabIcons(int checkedIndex);
    void forgetUpload();

    QString m_classId;
    QList<IssueTag> m_technicalTags;
    QList<IssueTag> m_nonTechnicalTags;
    QList<QCheckBox *> m_technicalBoxes;
    QList<QCheckBox *> m_nonTechnicalBoxes;
    QList<UserCheckBox *> m_userBoxes;
    bool m_hasScreenshot = false;
    QPointer<EntityNetworkReplyHolder> m_uploadReply;
    WidgetWordCount *m_wordCount = nullptr;
    QString m_lastText;
    HelpdeskSubmission *m_submission = nullptr;
    QPointer<WidgetScreen> m_screen;
    std::unique_ptr<Ui::WidgetHelpdeskTeacher> ui;
};
