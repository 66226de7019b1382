/*
 * Runs a teacher's helpdesk form from choosing a member to a delivered report. The member boxes
 * come from setUserList and the category boxes from two fixed tables. A screenshot is captured,
 * uploaded and kept as a url in labelUrl, and the submit slot collects all of it into one report
 * for m_submission. The result arrives later: the MQTT signals and the submission's timer lead
 * back into slots here, and a confirmed delivery empties and closes the form. The class id, the
 * roster and the chat have to be set before a submit can carry them.
 */
#include "chat/WidgetHelpdeskTeacher.h"

#include "chat/WidgetScreen.h"
#include "chat/WidgetWordCount.h"
#include "core/ActionLog.h"
#include "core/JsonText.h"
#include "core/LogMask.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/MaterialRecords.h"
#include "net/StudentApis.h"
#include "protocol/HelpdeskTeacherEntiry.h"
#include "session/GlobalCurrentUser.h"
#include "session/UserList.h"
#include "signal/MqttImSdk.h"
#include "widgets/StyleSheetUtil.h"
#include "widgets/UserCheckBox.h"
#include "widgets/promptMessageWidget.h"

#include "ui_WidgetHelpdeskTeacher.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

const QString kFailureText = QStringLiteral("Information submit failure, please check your network!");

QString tabIcon(const QString &file)
{
    return QStringLiteral(":/image/login/%1").arg(file);
}

} // namespace

// The ids are what the report carries; the texts are labels. Both tables have an "Other", told
// apart by its id: 6 here, 105 in the non-technical table. The ids also become object names, so
// they must stay unique across both tables.
QList<IssueTag> WidgetHelpdeskTeacher::technicalTable()
{
    return {{QStringLiteral("Audio"), 1}, {QStringLiteral("Camera"), 2}, {QStringLiteral("Network"), 3},
        {QStringLiteral("Material"), 4}, {QStringLiteral("Platform"), 5}, {QStringLiteral("Other"), 6}};
}

QList<IssueTag> WidgetHelpdeskTeacher::nonTechnicalTable()
{
    return {{QStringLiteral("Background Noise"), 101}, {QStringLiteral("Family Issue"), 102},
        {QStringLiteral("Bad Behavior"), 103}, {QStringLiteral("Poor Participation"), 104},
        {QStringLiteral("Other"), 105}};
}

WidgetHelpdeskTeacher::WidgetHelpdeskTeacher(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::WidgetHelpdeskTeacher>())
{
    // setupUi also connects the slots named on_<object>_<signal> by object name. Renaming such a
    // slot or its widget in the form breaks the connection without a compile error.
    ui->setupUi(this);
    // A plain widget paints its sheet's background only when asked to.
    ui->widget->setAttribute(Qt::WA_StyledBackground);
    // Qt::Tool makes the form a window of its own even when it has a parent.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // The counter stands in the description's bottom right corner, inside its frame, wherever the layout puts it.
    m_wordCount = new WidgetWordCount(ui->textEdit);
    m_wordCount->setText(QStringLiteral("Less than 30 words"));
    m_wordCount->show();
    ui->textEdit->installEventFilter(this);
    ui->btnRemoveScreenShot->hide();
    // The layout has not given the editor its final size yet; the event filter installed above
    // repeats the placement on each resize.
    placeWordCount();
    initIssueTags();
    setTabIcons(0);
    for (QCheckBox *box : qAsConst(m_nonTechnicalBoxes))
        box->setChecked(false);

    // The inline accessors in the header use m_submission without a check, so it must exist before
    // the constructor returns.
    m_submission = new HelpdeskSubmission(this, kFailureText);
    connect(m_submission->timer(), &QTimer::timeout, this, &WidgetHelpdeskTeacher::slot_submitTimeout);

    // The MQTT object is shared, so a result may belong to another message; the token passed along
    // lets the submission tell them apart.
    MqttImSdk *mqtt = MqttImSdk::instance();
    connect(mqtt, &MqttImSdk::signal_sendMsgSuccess, this, &WidgetHelpdeskTeacher::slot_sendMsgSuccess);
    connect(mqtt, &MqttImSdk::signal_sendMsgFailure, this, &WidgetHelpdeskTeacher::slot_sendMsgFailure);
}

// The destructor has to stand in this file, where the generated Ui class is complete, because the
// unique_ptr deletes it here.
WidgetHelpdeskTeacher::~WidgetHelpdeskTeacher()
{
    // A capture still open when the form goes has nobody to report to: it closes.
    if (m_screen) {
        // The disconnect comes first, so that nothing the capture emits while closing reaches a
        // form being destroyed. The capture was created without a parent, so Qt would not delete
        // it along with the form.
        m_screen->disconnect(this);
        m_screen->close();
        m_screen->deleteLater();
    }
}

WidgetScreen *WidgetHelpdeskTeacher::screenCapture() const
{
    return m_screen;
}

QTextEdit *WidgetHelpdeskTeacher::textEdit() const
{
    return ui->textEdit;
}

QTabWidget *WidgetHelpdeskTeacher::tabWidget() const
{
    return ui->tabWidget;
}

QLabel *WidgetHelpdeskTeacher::labelUrl() const
{
    return ui->labelUrl;
}

// Fills two pairs of parallel lists: the box at index i belongs to the tag at index i. The submit
// slot relies on this to turn a checked box into its id, for example technical index 2, "Network",
// into id 3. Anything that reorders or removes boxes must do the same to the tags.
void WidgetHelpdeskTeacher::initIssueTags()
{
    m_technicalTags = technicalTable();
    m_nonTechnicalTags = nonTechnicalTable();
    for (const IssueTag &tag : qAsConst(m_technicalTags)) {
        auto *box = new QCheckBox(tag.text);
        box->setObjectName(QStringLiteral("checkIssue_%1").arg(tag.tagId));
        m_technicalBoxes.append(box);
        ui->layout_issues->addWidget(box);
    }
    for (const IssueTag &tag : qAsConst(m_nonTechnicalTags)) {
        auto *box = new QCheckBox(tag.text);
        box->setObjectName(QStringLiteral("checkIssue_%1").arg(tag.tagId));
        m_nonTechnicalBoxes.append(box);
        ui->layout_issues2->addWidget(box);
    }
}

void WidgetHelpdeskTeacher::setTabIcons(int checkedIndex)
{
    for (int i = 0; i < 2; ++i)
        ui->tabWidget->setTabIcon(i,
            QIcon(
                tabIcon(i == checkedIndex ? QStringLiteral("login_check.png") : QStringLiteral("radio_uncheck.png"))));
}

void WidgetHelpdeskTeacher::placeWordCount()
{
    if (m_wordCount == nullptr)
        return;
    const QTextEdit *edit = ui->textEdit;
    const int frame = edit->frameWidth();
    // Gaps of 4 and 2 pixels are left to the frame. With an editor of 300 x 100, a frame of 1 and
    // a label of 120 x 20, the label lands at x = 300 - 1 - 120 - 4 = 175 and y = 100 - 1 - 20 - 2
    // = 77.
    m_wordCount->move(
        edit->width() - frame - m_wordCount->width() - 4, edit->height() - frame - m_wordCount->height() - 2);
}

bool WidgetHelpdeskTeacher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->textEdit && event->type() == QEvent::Resize)
        placeWordCount();
    // The event is passed on, so the editor still handles its own resize.
    return BaseMainWidget::eventFilter(watched, event);
}

void WidgetHelpdeskTeacher::setSubmitTimeout(int ms)
{
    // If the timer is already running, Qt starts it over with the new interval.
    m_submission->timer()->setInterval(ms);
}

// Rebuilds the member boxes. The old ones are deleted at once, not through the event loop, so this
// must not be called from a click handler of one of them. With a null roster the class id is still
// stored and the form stays without boxes, so a submit stops at the member check.
void WidgetHelpdeskTeacher::setUserList(UserList *roster, const QString &classId)
{
    m_classId = classId;
    // A new roster replaces the boxes of the one before.
    for (UserCheckBox *box : qAsConst(m_userBoxes))
        delete box;
    m_userBoxes.clear();
    if (roster == nullptr)
        return;
    for (const Utility::UserInfo &member : roster->getUserInfos()) {
        auto *box = new UserCheckBox(member.name, this);
        box->setObjectName(QStringLiteral("checkUser_%1").arg(member.uid));
        box->setUid(member.uid);
        box->setUserType(member.type);
        ui->layout_users->addWidget(box);
        m_userBoxes.append(box);
        connect(box, &UserCheckBox::clicked, this, &WidgetHelpdeskTeacher::slot_onUser_select);
    }
}

// ---- member and categories ----

void WidgetHelpdeskTeacher::slot_onUser_select(int state)
{
    Q_UNUSED(state)
    if (auto *chosen = qobject_cast<UserCheckBox *>(sender())) {
        // Makes the boxes exclusive. A click on the box already chosen has just unchecked it, and
        // this loop checks it again, so a click always leaves one member selected. setChecked does
        // not emit clicked, so the slot is not entered again. Called directly rather than by a
        // box, the slot skips this and just applies the tab rule below.
        for (UserCheckBox *box : qAsConst(m_userBoxes))
            box->setChecked(box == chosen);
    }
    bool teacherChosen = false;
    for (UserCheckBox *box : qAsConst(m_userBoxes)) {
        if (box->getUserType() == 2 && box->isChecked()) {
            teacherChosen = true;
            break;
        }
    }
    // A report about the teacher carries technical categories only.
    if (teacherChosen)
        ui->tabWidget->setCurrentIndex(0);
    // The switch to tab 0 comes before this: it runs on_tabWidget_currentChanged, which unchecks
    // the non-technical boxes, so none stays checked behind the disabled tab.
    ui->tabWidget->setTabEnabled(1, !teacherChosen);
}

void WidgetHelpdeskTeacher::on_tabWidget_currentChanged(int index)
{
    setTabIcons(index);
    // Leaving a tab drops its choices. The submit slot reads both lists of boxes, and this is what
    // keeps a report to the categories of the tab in view.
    const QList<QCheckBox *> &hidden = index == 0 ? m_nonTechnicalBoxes : m_technicalBoxes;
    for (QCheckBox *box : hidden)
        box->setChecked(false);
}

// ---- description ----

void WidgetHelpdeskTeacher::on_textEdit_textChanged()
{
    const QString text = ui->textEdit->toPlainText().trimmed();
    if (text.isEmpty()) {
        m_wordCount->setText(QStringLiteral("%1/%2").arg(kMaxWords).arg(kMaxWords));
        return;
    }
    // Every run of word characters is one word, a run of Chinese characters too.
    static const QRegularExpression word(
        QStringLiteral("\\b(\\w+)\\b"), QRegularExpression::UseUnicodePropertiesOption);
    int words = 0;
    for (auto match = word.globalMatch(text); match.hasNext(); match.next())
        ++words;
    const int free = kMaxWords - words;
    if (free >= 0) {
        // The trimmed text is remembered but not written back to the editor, so a space typed at
        // the end stays there while the user goes on writing.
        m_lastText = text;
        m_wordCount->setText(QStringLiteral("%1/%2").arg(free).arg(kMaxWords));
        return;
    }
    // setPlainText emits textChanged and so enters this slot again. The restored text was within
    // the limit, so the nested call returns before reaching this line and the recursion ends
    // there.
    ui->textEdit->setPlainText(m_lastText);
    QTextCursor cursor = ui->textEdit->textCursor();
    // setPlainText moves the cursor to the start; it is put at the end so typing can go on.
    cursor.setPosition(m_lastText.length());
    ui->textEdit->setTextCursor(cursor);
    m_wordCount->setText(QStringLiteral("0/%1").arg(kMaxWords));
}

// ---- screenshot ----

void WidgetHelpdeskTeacher::on_btnScreenshot_clicked()
{
    // m_screen is a QPointer that becomes null when the capture is deleted. Until then a second
    // click is ignored, so two captures cannot overlap.
    if (m_screen)
        return;
    showMinimized();
    // The capture reports back through its signal; no nested loop runs while results keep arriving.
    m_screen = new WidgetScreen(nullptr);
    m_screen->setAttribute(Qt::WA_ShowModal);
    connect(m_screen, &WidgetScreen::signal_quit, this, &WidgetHelpdeskTeacher::slot_finishedScreenshot);
    connect(m_screen, &WidgetScreen::signal_quit, m_screen, &QObject::deleteLater);
    m_screen->startCapture();
}

void WidgetHelpdeskTeacher::slot_finishedScreenshot(QString filePath)
{
    showNormal();
    // An empty path means there is no new picture; the form is back on screen and an earlier
    // screenshot stays as it was.
    if (filePath.isEmpty())
        return;
    qInfo().noquote() << QStringLiteral("upLoadImage fileName:") << filePath;
    forgetUpload();
    m_uploadReply = StudentApis::instance()->uploadChatPic(this, filePath);
    connect(m_uploadReply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &WidgetHelpdeskTeacher::slot_onSuccess_uploadImg);
    connect(m_uploadReply, &EntityNetworkReplyHolder::signal_onFailure, this,
        &WidgetHelpdeskTeacher::slot_onFailure_uploadImg);
    // The buttons change places when the upload starts, not when it succeeds, so a running or
    // failed upload can be removed as well.
    ui->btnScreenshot->hide();
    ui->btnRemoveScreenShot->show();
}

void WidgetHelpdeskTeacher::forgetUpload()
{
    // The answer of an upload the teacher no longer wants must not attach its picture later.
    if (m_uploadReply)
        m_uploadReply->disconnect(this);
}

void WidgetHelpdeskTeacher::slot_onSuccess_uploadImg(QString response)
{
    qInfo().noquote() << QStringLiteral("slot_onSuccess_uploadImg, response:%1").arg(maskSecrets(response));
    QString url;
    QJsonParseError error;
    const QJsonDocument document = parseJsonText(response.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        qCritical().noquote()
            << QStringLiteral("parse json error:%1, json:%2").arg(error.error).arg(maskSecrets(response));
    } else {
        ChatPicEntity record;
        parseChatPicResponse(document.object(), record);
        url = record.url;
    }
    // After an unreadable answer url is still empty, so the label is cleared and the submit slot
    // attaches no picture, although m_hasScreenshot becomes true below.
    ui->labelUrl->setText(url);
    ui->labelUrl->setToolTip(url);
    // Black again, in case an earlier failure left the label in its error colour.
    StyleSheetUtil().setProperty(
        ui->labelUrl, QStringLiteral("QLabel"), QStringLiteral("color"), QStringLiteral("rgb(0, 0, 0)"));
    m_hasScreenshot = true;
    qInfo().noquote() << QStringLiteral("slot_onSuccess_uploadImg url:") << url;
}

void WidgetHelpdeskTeacher::slot_onFailure_uploadImg(BaseEntity baseEntity)
{
    ui->labelUrl->setText(QStringLiteral("upload image error, Please try again![%1]").arg(baseEntity.errorMsg));
    StyleSheetUtil().setProperty(
        ui->labelUrl, QStringLiteral("QLabel"), QStringLiteral("color"), QStringLiteral("rgb(255, 85, 0)"));
    // The label now holds an error text in the place of a url; this flag keeps the submit slot
    // from sending that text as an image.
    m_hasScreenshot = false;
    qInfo().noquote() << QStringLiteral("slot_onFailure_uploadImg,  %1").arg(baseEntity.toString());
}

void WidgetHelpdeskTeacher::on_btnRemoveScreenShot_clicked()
{
    forgetUpload();
    ui->btnScreenshot->show();
    ui->btnRemoveScreenShot->hide();
    // The empty label is what detaches the picture: m_hasScreenshot keeps its value, and the
    // submit slot needs both.
    ui->labelUrl->clear();
}

// ---- submit ----

void WidgetHelpdeskTeacher::on_btnSubmit_clicked()
{
    qInfo() << "on_btnSubmit_clicked";
    HelpdeskTeacherEntiry report;
    report.classid = m_classId;
    report.version = 1;
    for (UserCheckBox *box : qAsConst(m_userBoxes)) {
        if (box->checkState() != Qt::Checked)
            continue;
        report.users.append(HelpdeskUser {box->getUid(), box->getUserType()});
        qInfo().noquote() << QStringLiteral("checked user: %1-%2").arg(box->getUid(), box->text());
    }
    if (report.users.isEmpty()) {
        showPromptMessage(QStringLiteral("Please select at least one user"), this, 2, false);
        return;
    }
    for (int i = 0; i < m_technicalBoxes.size(); ++i) {
        if (!m_technicalBoxes.at(i)->isChecked())
            continue;
        report.issueTags.append(m_technicalTags.at(i).tagId);
        qInfo().noquote() << QStringLiteral("checked issueTag: %1").arg(m_technicalBoxes.at(i)->text());
    }
    for (int i = 0; i < m_nonTechnicalBoxes.size(); ++i) {
        if (!m_nonTechnicalBoxes.at(i)->isChecked())
            continue;
        report.issueTags.append(m_nonTechnicalTags.at(i).tagId);
        qInfo().noquote()
            << QStringLiteral("checked non-teachnology issueTag: %1").arg(m_nonTechnicalBoxes.at(i)->text());
    }
    if (report.issueTags.isEmpty()) {
        showPromptMessage(QStringLiteral("Please select at least one problem"), this, 2, false);
        return;
    }
    const QString typed = ui->textEdit->toPlainText();
    if (typed.trimmed().isEmpty()) {
        showPromptMessage(QStringLiteral("Please write description"), this, 2, false);
        return;
    }
    // The description is sent as typed; trimming serves just to reject one made of blanks.
    report.description = typed;
    // Both conditions are needed: after a failed upload the label holds an error text, and after a
    // removal the flag may still be true.
    if (m_hasScreenshot && !ui->labelUrl->text().isEmpty())
        report.descriptionImages.append(ui->labelUrl->text());
    m_submission->send(report);
}

void WidgetHelpdeskTeacher::on_btnClose_clicked()
{
    close();
}

void WidgetHelpdeskTeacher::slot_sendMsgSuccess(int token)
{
    // Results that are not for the pending report end here, before they could wipe a form still
    // being filled in.
    if (!m_submission->isDelivered(token))
        return;
    emit signal_sentHelpdeskMsg();
    for (QCheckBox *box : qAsConst(m_technicalBoxes))
        box->setChecked(false);
    for (QCheckBox *box : qAsConst(m_nonTechnicalBoxes))
        box->setChecked(false);
    for (UserCheckBox *box : qAsConst(m_userBoxes))
        box->setChecked(false);
    // Clearing the editor runs on_textEdit_textChanged, which sets the counter back to 30/30.
    ui->textEdit->clear();
    ui->labelUrl->clear();
    close();
    m_submission->finishDelivered();
}

void WidgetHelpdeskTeacher::slot_sendMsgFailure(int token, int errCode, QString errMsg)
{
    // This slot clears no entries; they are emptied on a confirmed delivery.
    m_submission->deliveryFailed(token, errCode, errMsg);
}

void WidgetHelpdeskTeacher::slot_submitTimeout()
{
    m_submission->timedOut();
}
