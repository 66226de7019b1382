/*
 * Collects ticked issues and an optional typed description into one report and follows it until
 * its delivery result. The issue table drives the form: box i stands for entry i, and the last
 * entry opens the description field. HelpdeskSubmission holds the token and the timer, and this
 * form passes it the send results and the timeout. A delivered report is announced with its tags,
 * then the form is emptied and closed; the tags are stored at submit time for that purpose.
 */
#include "chat/WidgetHelpdeskStudent.h"

#include "core/ActionLog.h"
#include "core/LogMask.h"
#include "protocol/HelpdeskTeacherEntiry.h"
#include "session/GlobalCurrentUser.h"
#include "signal/MqttImSdk.h"
#include "widgets/promptMessageWidget.h"

#include "ui_WidgetHelpdeskStudent.h"

#include <QCheckBox>
#include <QTimer>
#include <QtDebug>

namespace {

const QString kFailureText = QStringLiteral("提交失败，请检查网络!");

} // namespace

// Several issues may share a tag, as the three sound issues share 1. The free-text issue has to
// stay last, because initIssues() and the description built on submit both rely on its place.
QList<IssueTag> WidgetHelpdeskStudent::issueTable()
{
    return {{QStringLiteral("听不见老师声音"), 1}, {QStringLiteral("老师听不见我的声音"), 1},
        {QStringLiteral("看不到老师头像"), 2}, {QStringLiteral("看不到自己头像"), 2},
        {QStringLiteral("上课看不到教材"), 4}, {QStringLiteral("上课有回声/杂音"), 1},
        {QStringLiteral("视频/声音卡顿"), 3}, {QStringLiteral("其他"), 6}};
}

WidgetHelpdeskStudent::WidgetHelpdeskStudent(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::WidgetHelpdeskStudent>())
{
    ui->setupUi(this);
    // A plain widget paints its sheet's background only when asked to.
    ui->widget->setAttribute(Qt::WA_StyledBackground);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    ui->textEdit->hide();
    initIssues();

    // setSubmitTimeout() and the inline accessors use this object unchecked, so it has to exist
    // once construction ends.
    m_submission = new HelpdeskSubmission(this, kFailureText);
    connect(m_submission->timer(), &QTimer::timeout, this, &WidgetHelpdeskStudent::slot_submitTimeout);

    // The SDK object is shared, so results of other messages arrive here too and are told apart by
    // token.
    MqttImSdk *mqtt = MqttImSdk::instance();
    connect(mqtt, &MqttImSdk::signal_sendMsgSuccess, this, &WidgetHelpdeskStudent::slot_sendMsgSuccess);
    connect(mqtt, &MqttImSdk::signal_sendMsgFailure, this, &WidgetHelpdeskStudent::slot_sendMsgFailure);
}

WidgetHelpdeskStudent::~WidgetHelpdeskStudent() = default;

QTextEdit *WidgetHelpdeskStudent::textEdit() const
{
    return ui->textEdit;
}

void WidgetHelpdeskStudent::initIssues()
{
    m_issues = issueTable();
    for (int i = 0; i < m_issues.size(); ++i) {
        // These boxes are made after setupUi(), which connects slots by name only for the form's
        // own widgets; hence the explicit connect below.
        auto *check = new QCheckBox(m_issues.at(i).text, this);
        check->setObjectName(QStringLiteral("checkIssue%1").arg(i + 1));
        m_issueBoxes.append(check);
        ui->layout_issues->addWidget(check);
    }
    connect(m_issueBoxes.last(), &QCheckBox::stateChanged, this, &WidgetHelpdeskStudent::slot_other_state_changed);
}

void WidgetHelpdeskStudent::setSubmitTimeout(int ms)
{
    m_submission->timer()->setInterval(ms);
}

void WidgetHelpdeskStudent::on_btnClose_clicked()
{
    qInfo("on_btnClose_clicked");
    close();
}

void WidgetHelpdeskStudent::slot_other_state_changed(int state)
{
    m_otherChecked = state != 0;
    ui->textEdit->setVisible(m_otherChecked);
}

// Builds the report from the ticks and stops with a prompt, form still open, when nothing is
// ticked or the required description is empty.
void WidgetHelpdeskStudent::on_btnSubmit_clicked()
{
    qInfo("on_btnSubmit_clicked");
    HelpdeskTeacherEntiry report;
    report.classid = m_classId;
    report.version = 1;
    QString description;
    for (int i = 0; i < m_issueBoxes.size(); ++i) {
        QCheckBox *check = m_issueBoxes.at(i);
        if (check->checkState() != Qt::Checked)
            continue;
        description += m_issues.at(i).text + QLatin1Char(';');
        // Tags are sent once each while every text is kept: ticking the first two issues gives
        // both texts but the single tag 1.
        if (!report.issueTags.contains(m_issues.at(i).tagId))
            report.issueTags.append(m_issues.at(i).tagId);
        qInfo().noquote() << QStringLiteral("checked issueTag: %1").arg(check->text());
    }
    if (report.issueTags.isEmpty()) {
        showPromptMessage(QStringLiteral("请选择问题类型!"), this, 2, false);
        return;
    }
    // Drops the last semicolon. As the free-text issue comes last, the typed text then directly
    // follows its name: the first and last issues with "abc" give "听不见老师声音;其他:abc" and tags 1 and
    // 6.
    description.chop(1);
    if (m_otherChecked) {
        // Taken as typed: a description of blanks still counts as one.
        const QString typed = ui->textEdit->toPlainText();
        if (typed.isEmpty()) {
            showPromptMessage(QStringLiteral("请输入问题描述!"), this, 2, false);
            return;
        }
        description += QLatin1Char(':') + typed;
    }
    report.description = description;
    report.users.append(HelpdeskUser {GlobalCurrentUser::uid(), 1});
    // The ticks may change while the result is awaited, so the tags as sent are kept for the
    // signal.
    m_sentIssueTags = report.issueTags;
    m_submission->send(report);
}

void WidgetHelpdeskStudent::slot_sendMsgSuccess(int token)
{
    if (!m_submission->isDelivered(token))
        return;
    emit signal_sentHelpdeskMsg(m_sentIssueTags);
    // Unticking the last box also runs slot_other_state_changed(), which hides the description
    // field, so the form is blank when next shown.
    for (QCheckBox *check : qAsConst(m_issueBoxes))
        check->setChecked(false);
    ui->textEdit->clear();
    close();
    m_submission->finishDelivered();
}

// Unlike a delivery, this slot clears neither ticks nor typed text itself.
void WidgetHelpdeskStudent::slot_sendMsgFailure(int token, int errCode, QString errMsg)
{
    m_submission->deliveryFailed(token, errCode, errMsg);
}

void WidgetHelpdeskStudent::slot_submitTimeout()
{
    m_submission->timedOut();
}
