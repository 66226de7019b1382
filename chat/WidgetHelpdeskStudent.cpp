#include "chat/WidgetHelpdeskStudent.h"

#include "core/ActionLog.h"
#include "core/LogMask.h"
#include "protocol/HelpdeskTeacherEntiry.h"
#include "protocol/dispatch/SendAndReceiveMsg.h"
#include "session/GlobalCurrentUser.h"
#include "signal/MqttImSdk.h"
#include "widgets/promptMessageWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

const QString kFailureText = QStringLiteral("提交失败，请检查网络!");

QWidget *box(const QString &name, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    return widget;
}

} // namespace

QList<IssueTag> WidgetHelpdeskStudent::issueTable()
{
    return {{QStringLiteral("听不见老师声音"), 1}, {QStringLiteral("老师听不见我的声音"), 1},
        {QStringLiteral("看不到老师头像"), 2}, {QStringLiteral("看不到自己头像"), 2},
        {QStringLiteral("上课看不到教材"), 4}, {QStringLiteral("上课有回声/杂音"), 1},
        {QStringLiteral("视频/声音卡顿"), 3}, {QStringLiteral("其他"), 6}};
}

WidgetHelpdeskStudent::WidgetHelpdeskStudent(QWidget *parent)
    : BaseMainWidget(parent)
{
    buildForm();
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_textEdit->hide();
    initIssues();

    m_submission = new HelpdeskSubmission(this, kFailureText);
    connect(m_submission->timer(), &QTimer::timeout, this, &WidgetHelpdeskStudent::slot_submitTimeout);

    MqttImSdk *mqtt = MqttImSdk::instance();
    connect(mqtt, &MqttImSdk::signal_sendMsgSuccess, this, &WidgetHelpdeskStudent::slot_sendMsgSuccess);
    connect(mqtt, &MqttImSdk::signal_sendMsgFailure, this, &WidgetHelpdeskStudent::slot_sendMsgFailure);
}

WidgetHelpdeskStudent::~WidgetHelpdeskStudent() = default;

void WidgetHelpdeskStudent::buildForm()
{
    setObjectName(QStringLiteral("WidgetHelpdeskStudent"));
    setWindowTitle(QStringLiteral("Form"));
    resize(400, 400);
    auto *root = new QVBoxLayout(this);
    root->setSpacing(0);
    root->setContentsMargins(1, 1, 1, 1);
    QWidget *body = box(QStringLiteral("widget"), this);
    body->setAttribute(Qt::WA_StyledBackground);
    root->addWidget(body);
    auto *stack = new QVBoxLayout(body);
    stack->setSpacing(0);
    stack->setContentsMargins(0, 0, 0, 0);

    QWidget *title = box(QStringLiteral("widgetTitle"), body);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(16, 10, 10, 10);
    auto *caption = new QLabel(QStringLiteral("问题反馈"), title);
    caption->setObjectName(QStringLiteral("label_2"));
    titleRow->addWidget(caption);
    titleRow->addStretch();
    auto *close = new QPushButton(title);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setFixedSize(20, 20);
    titleRow->addWidget(close);
    stack->addWidget(title);

    QWidget *content = box(QStringLiteral("widget_content"), body);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(30, 10, 30, 10);
    QWidget *issuesOuter = box(QStringLiteral("widget_2"), content);
    auto *outerLayout = new QVBoxLayout(issuesOuter);
    outerLayout->setContentsMargins(0, 0, 0, 0);
    QWidget *issuesInner = box(QStringLiteral("widget_7"), issuesOuter);
    outerLayout->addWidget(issuesInner);
    m_layoutIssues = new QVBoxLayout(issuesInner);
    m_layoutIssues->setObjectName(QStringLiteral("layout_issues"));
    m_layoutIssues->setSpacing(10);
    m_layoutIssues->setContentsMargins(0, 0, 0, 0);
    contentLayout->addWidget(issuesOuter);

    QWidget *describe = box(QStringLiteral("widget_5"), content);
    describe->setMaximumHeight(80);
    auto *describeLayout = new QVBoxLayout(describe);
    describeLayout->setContentsMargins(0, 0, 0, 0);
    m_textEdit = new QTextEdit(describe);
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setPlaceholderText(QStringLiteral("请输入问题描述！"));
    describeLayout->addWidget(m_textEdit);
    contentLayout->addWidget(describe);

    QWidget *buttons = box(QStringLiteral("widget_3"), content);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    auto *submit = new QPushButton(QStringLiteral("提交"), buttons);
    submit->setObjectName(QStringLiteral("btnSubmit"));
    submit->setMinimumHeight(40);
    submit->setMaximumWidth(120);
    buttonRow->addWidget(submit);
    contentLayout->addWidget(buttons);
    stack->addWidget(content, 1);

    connect(close, &QPushButton::clicked, this, &WidgetHelpdeskStudent::on_btnClose_clicked);
    connect(submit, &QPushButton::clicked, this, &WidgetHelpdeskStudent::on_btnSubmit_clicked);
}

void WidgetHelpdeskStudent::initIssues()
{
    m_issues = issueTable();
    for (int i = 0; i < m_issues.size(); ++i) {
        auto *check = new QCheckBox(m_issues.at(i).text, this);
        check->setObjectName(QStringLiteral("checkIssue%1").arg(i + 1));
        m_issueBoxes.append(check);
        m_layoutIssues->addWidget(check);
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
    m_textEdit->setVisible(m_otherChecked);
}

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
        if (!report.issueTags.contains(m_issues.at(i).tagId))
            report.issueTags.append(m_issues.at(i).tagId);
        qInfo().noquote() << QStringLiteral("checked issueTag: %1").arg(check->text());
    }
    if (report.issueTags.isEmpty()) {
        showPromptMessage(QStringLiteral("请选择问题类型!"), this, 2, false);
        return;
    }
    description.chop(1);
    if (m_otherChecked) {
        // Taken as typed: a description of blanks still counts as one.
        const QString typed = m_textEdit->toPlainText();
        if (typed.isEmpty()) {
            showPromptMessage(QStringLiteral("请输入问题描述!"), this, 2, false);
            return;
        }
        description += QLatin1Char(':') + typed;
    }
    report.description = description;
    report.users.append(HelpdeskUser {GlobalCurrentUser::uid(), 1});
    m_sentIssueTags = report.issueTags;
    m_submission->send(report);
}

void WidgetHelpdeskStudent::slot_sendMsgSuccess(int token)
{
    if (!m_submission->isDelivered(token))
        return;
    emit signal_sentHelpdeskMsg(m_sentIssueTags);
    for (QCheckBox *check : qAsConst(m_issueBoxes))
        check->setChecked(false);
    m_textEdit->clear();
    close();
    m_submission->finishDelivered();
}

void WidgetHelpdeskStudent::slot_sendMsgFailure(int token, int errCode, QString errMsg)
{
    m_submission->deliveryFailed(token, errCode, errMsg);
}

void WidgetHelpdeskStudent::slot_submitTimeout()
{
    m_submission->timedOut();
}
