/*
 * Runs the teacher's side of giving awards. The teacher selects students by tile or by ranking
 * row, which are kept in step by uid, and a button or the panel of further gifts leads to
 * giveAward. That animates the selected tiles, notes the award in the roster, starts the save
 * request and passes the award to the class session. Which award ids and button pictures apply
 * depends on the award versions in the roster, read on every entry that finds one. A failed save
 * is repeated only when the connection was not made.
 */
#include "classroom/PrizeModelWidget.h"

#include "classroom/AwardPresentations.h"
#include "classroom/AwardScene.h"
#include "classroom/ClassSession.h"
#include "classroom/ClassWidgetSetting.h"
#include "classroom/ModelWidgetVideo.h"
#include "classroom/PrizeModelAnimation.h"
#include "classroom/StudentInfoWidget.h"
#include "classroom/SwitchModeCombobox.h"
#include "classroom/WidgetMoreGifts.h"
#include "classroom/WidgetVideoItem.h"
#include "classroom/WidgetVideoItemList.h"
#include "core/ActionLog.h"
#include "core/EventRecord.h"
#include "core/JsonText.h"
#include "core/Paths.h"
#include "core/Translatelanguage.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/NetWorkReplyHolder.h"
#include "net/StudentApis.h"
#include "protocol/PrizeModelAwardControl.h"
#include "session/UserList.h"
#include "ui_PrizeModelWidget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QNetworkReply>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QtDebug>

#include <memory>

namespace {

// These colours also hold the selection state: slot_itemClicked reads the background back and
// compares it, so a row must be given exactly one of the two.
const QColor kRowSelected(229, 233, 232);
const QColor kRowUnselected(Qt::white);

// The changing buttons of the gift bar: award id and picture in the old and the new award set.
struct GiftLook
{
    // Object name of the button in the form; updateGiftButtons finds the button by it and
    // awardIdOf uses it as key.
    const char *button;
    int oldId;
    int newId;
    const char *oldPicture;
    const char *newPicture;
};
const GiftLook kChangingButtons[] = {
    {"pushButton_car", 5, 7, "car", "aircraft"},
    {"pushButton_ball", 6, 8, "arovane", "diamonds"},
    {"pushButton_flower", 3, 9, "Transformers", "trophy"},
    {"pushButton_doll", 4, 10, "doll", "flower"},
};

// For "pushButton_car" this gives 7 in the new set and 5 in the old. An unknown name gives 0,
// which sendAward refuses.
int awardIdOf(const char *button, bool newSet)
{
    for (const GiftLook &look : kChangingButtons) {
        if (qstrcmp(look.button, button) == 0)
            return newSet ? look.newId : look.oldId;
    }
    return 0;
}

QString address(const void *p)
{
    return QString::number(quintptr(p), 16);
}

// Null for a null row and for a row whose widget is missing or of another type, so callers need
// only one check.
StudentInfoWidget *rowWidget(QListWidget *list, QListWidgetItem *row)
{
    return row != nullptr ? qobject_cast<StudentInfoWidget *>(list->itemWidget(row)) : nullptr;
}

} // namespace

// True means only that the text was a JSON object. Whether the server accepted the record is told
// by errorCode, which the caller checks.
bool parseAwardRecordReply(const QString &json, AwardRecordReply &reply)
{
    QJsonParseError error {};
    const QJsonDocument document = parseJsonText(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCritical("parse json error:%d, json:%s", int(error.error), qUtf8Printable(json));
        return false;
    }
    const QJsonObject object = document.object();
    fromJsonInt(object.value(QLatin1String("errorCode")), reply.errorCode);
    fromJsonString(object.value(QLatin1String("errorMsg")), reply.errorMsg);
    const QJsonValue data = object.value(QLatin1String("data"));
    if (data.isObject())
        fromJsonString(data.toObject().value(QLatin1String("time")), reply.time);
    return true;
}

PrizeModelWidget::PrizeModelWidget(ClassSession &session, QWidget *parent)
    : PrizeModel(ClassRole::Teacher, session, parent)
    , ui(std::make_unique<Ui::PrizeModelWidget>())
{
    // The form has to exist first, since initWidgets places widgets into its layouts and connects
    // its children.
    ui->setupUi(this);
    initWidgets();
    connect(ui->listWidget, &QListWidget::itemClicked, this, &PrizeModelWidget::slot_itemClicked);
}

PrizeModelWidget::~PrizeModelWidget()
{
    // Detaches the video while the item list still exists; the base destructor deletes the list
    // afterwards.
    destoryMode();
    // Deleting a child takes it off its parent's list, so the panel does not delete it a second
    // time.
    delete m_moreGifts;
    m_moreGifts = nullptr;
}

void PrizeModelWidget::initWidgets()
{
    // Comes first because the base class's event handlers rely on the scene and presentations
    // created here.
    setUpAwardArea(ui->widget_4, ui->studentsvideoLayout,
        AwardPresentations::Geometry {30, 120, PrizeModelAnimation::kTeacherRise});
    m_settingBar = new ClassWidgetSetting(this);
    ui->horizontalLayout_setting->addWidget(m_settingBar);
    connect(m_settingBar, &ClassWidgetSetting::signal_deviceSettingRequested, this,
        &WidgetClassMode::deviceSettingRequested);
    connect(ui->widget_switchmode, &SwitchModeCombobox::signal_switchMode, this, &WidgetClassMode::switchModeRequested);
    // Must precede setGiftFiles below, which passes on the map that this call fills.
    initGiftInfo();
    m_moreGifts = new WidgetMoreGifts(this);
    m_moreGifts->hide();
    m_moreGifts->setGiftFiles(m_giftFiles);
    connect(m_moreGifts, &WidgetMoreGifts::signal_sendGift, this, &PrizeModelWidget::slot_onReceiveGift);
    connect(m_moreGifts, &WidgetMoreGifts::signal_closeWidget, this, &PrizeModelWidget::slot_onCloseWidget);
    // The old award set until the first entry decides.
    updateGiftButtons();
}

void PrizeModelWidget::initGiftInfo()
{
    getAllFiles(joinPath(resourcesDir(), QStringLiteral("gift")));
}

EntityNetworkReplyHolder *PrizeModelWidget::awardRequest() const
{
    return m_awardRequest.data();
}

void PrizeModelWidget::enterMode(WidgetVideoItemList *previousItems)
{
    // The base class settles the award set and the tiles first. It returns early without a roster,
    // and the steps below still run then.
    PrizeModel::enterMode(previousItems);
    ui->widget_switchmode->setCurrentIndex(kPrizeMode);
    // This is the teacher's item of the mode being left, not the one in this panel's own list.
    WidgetVideoItem *teacher = previousItems != nullptr ? previousItems->getTeacherItem() : nullptr;
    if (teacher != nullptr) {
        qInfo() << "enlargeVideo: hideTchEnlargeVideoBtn";
        teacher->setShowEnlargeBtn(false);
    }
}

// The two flags answer different questions: the first picks the ids and pictures of the changing
// buttons, the second decides whether further gifts are offered. Both must be set before
// updateGiftButtons reads them.
void PrizeModelWidget::setAwardType(const UserList &users)
{
    m_newAwardMode = users.allStudentsReportedAwardVersion();
    m_oldAwardStudent = users.hasOldAwardVersionStudent();
    updateGiftButtons();
    qInfo() << "setAwardType bNewAwardMode: " << m_newAwardMode;
}

void PrizeModelWidget::updateGiftButtons()
{
    for (const GiftLook &look : kChangingButtons) {
        auto *button = findChild<QPushButton *>(QLatin1String(look.button));
        if (button == nullptr)
            continue;
        // The look is chosen in the style sheet by this property.
        button->setProperty("look", QLatin1String(m_newAwardMode ? look.newPicture : look.oldPicture));
        // A changed dynamic property does not restyle a widget by itself; taking the style off and
        // applying it again makes the style sheet rules be matched anew.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    if (!m_oldAwardStudent) {
        ui->btnMoreGift->show();
        return;
    }
    ui->btnMoreGift->hide();
    // Toggling flips the open state, so it is done only for a panel not hidden; otherwise it would
    // open the panel. isHidden() is used because it also holds for an open panel whose parent is
    // not on screen.
    if (m_moreGifts != nullptr && !m_moreGifts->isHidden())
        toggleMoreGifts();
}

// Fills the list from the roster, then sorts the items into the form: the teacher's video goes to
// its own layout, and each student gets a selectable tile and a ranking row.
void PrizeModelWidget::CreateVideo(UserList *users)
{
    qInfo().noquote() << QStringLiteral("CreateVideo()  this:%1").arg(address(this));
    m_videoItems->addWidgets(users, this);
    for (int i = 0; i < m_videoItems->count(); ++i) {
        WidgetVideoItem *item = m_videoItems->at(i);
        if (item == nullptr)
            break;
        item->setSignalVisible(false);
        if (users == nullptr) {
            qWarning() << "userList is nullptr";
            break;
        }
        item->muteVideo(false);
        item->setAlertMsg(QString());
        // An item whose video cannot be attached gets neither a tile nor a row, so it cannot be
        // given an award.
        if (!item->attachVideoView())
            continue;
        const Utility::UserInfo member = item->getUserInfo();
        if (member.type == UserList::kTeacherType) {
            ui->videoLayout->addWidget(item);
            continue;
        }
        item->muteVideo(false);
        item->setVideoCrop(true);
        item->hideOverlay();
        // A student not in the channel still gets a tile and a row and can be selected; only the
        // notice tells the difference.
        if (!inChannel(member.uid)) {
            item->setAlertMsg(Translatelanguage::instance()->translate(QStringLiteral("notcomingyet"), 0));
            item->setSignalVisible(false);
        }
        addSelectableAwardTile(item);
        addRankingRow(item);
    }
}

void PrizeModelWidget::addSelectableAwardTile(WidgetVideoItem *item)
{
    ModelWidgetVideo *tile = addAwardTile(item);
    // New tiles start selected, matching the colour addRankingRow gives the student's row.
    tile->setSelected(true);
    connect(tile, &ModelWidgetVideo::signal_isSelect, this, &PrizeModelWidget::slot_setListWidgetState);
}

void PrizeModelWidget::addRankingRow(WidgetVideoItem *item)
{
    Utility::UserInfo member = item->getUserInfo();
    if (roster() != nullptr)
        roster()->getUserByUid(member.uid, member);
    // Created without a parent; setItemWidget below hands it to the list.
    auto *info = new StudentInfoWidget;
    info->setInfo(member.avatar, member.praiseCount, member.name);
    info->setUid(member.uid);
    auto *row = new QListWidgetItem(ui->listWidget);
    // Without flags the row takes no part in Qt's own selection; the background colour shows the
    // state instead.
    row->setFlags(Qt::NoItemFlags);
    row->setBackground(kRowSelected);
    row->setSizeHint(QSize(270, 60));
    ui->listWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->listWidget->setItemWidget(row, info);
}

// Called by the base class when existing tiles are attached again. It takes the praise count from
// the roster and selects the student again, so an earlier deselection does not survive a new
// entry. Without a roster a matching tile ends the call before the ranking is touched.
void PrizeModelWidget::refreshUserTile(const QString &uid)
{
    Utility::UserInfo member;
    bool found = false;
    for (ModelWidgetVideo *tile : qAsConst(m_awardTiles)) {
        if (tile->uid() != uid)
            continue;
        if (roster() == nullptr) {
            qWarning() << "userList is nullptr";
            return;
        }
        found = roster()->getUserByUid(uid, member);
        if (found) {
            tile->setPraiseCount(member.praiseCount);
            tile->setSelected(true);
        }
    }
    for (int i = 0; i < ui->listWidget->count(); ++i) {
        StudentInfoWidget *info = rowWidget(ui->listWidget, ui->listWidget->item(i));
        // The count falls back to 0 when no tile matched or the roster does not know the uid.
        if (info != nullptr && info->uid() == uid)
            info->setPraiseCount(found ? member.praiseCount : 0);
    }
    slot_setListWidgetState(uid, true);
}

// The way from tile to ranking row. It changes only the row and does not call back into the tile,
// so the two directions cannot chase each other from here.
void PrizeModelWidget::slot_setListWidgetState(QString _uid, bool flag)
{
    for (int i = 0; i < ui->listWidget->count(); ++i) {
        QListWidgetItem *row = ui->listWidget->item(i);
        StudentInfoWidget *info = rowWidget(ui->listWidget, row);
        if (info == nullptr || info->uid() != _uid)
            continue;
        info->setChecked(flag);
        row->setBackground(flag ? kRowSelected : kRowUnselected);
    }
}

void PrizeModelWidget::slot_itemClicked(QListWidgetItem *item)
{
    if (item == nullptr)
        return;
    // A click reverses the state read from the colour: a row in the selected colour turns white
    // and its student is deselected.
    const bool selected = item->background().color() != kRowSelected;
    item->setBackground(selected ? kRowSelected : kRowUnselected);
    selectByRow(item, selected);
}

// The way from ranking row to tile, matched by uid. A row without a matching tile keeps its check
// mark unchanged.
void PrizeModelWidget::selectByRow(QListWidgetItem *item, bool selected)
{
    StudentInfoWidget *info = rowWidget(ui->listWidget, item);
    if (info == nullptr)
        return;
    for (ModelWidgetVideo *tile : qAsConst(m_awardTiles)) {
        if (tile->uid() != info->uid())
            continue;
        info->setChecked(selected);
        tile->setSelected(selected);
    }
}

// Slots named on_<object>_<signal> are connected by name in setupUi, so renaming the slot or the
// button in the form breaks the link without a compile error. Crown and medal have the same id in
// both award sets, hence the fixed numbers.
void PrizeModelWidget::on_pushButton_crown_clicked()
{
    sendAward(QStringLiteral("1"));
}

void PrizeModelWidget::on_pushButton_medal_clicked()
{
    sendAward(QStringLiteral("2"));
}

// The id is looked up at the click, so it follows the set chosen at the last entry. The name
// passed must match the one in kChangingButtons.
void PrizeModelWidget::on_pushButton_car_clicked()
{
    sendAward(QString::number(awardIdOf("pushButton_car", m_newAwardMode)));
}

void PrizeModelWidget::on_pushButton_ball_clicked()
{
    sendAward(QString::number(awardIdOf("pushButton_ball", m_newAwardMode)));
}

void PrizeModelWidget::on_pushButton_flower_clicked()
{
    sendAward(QString::number(awardIdOf("pushButton_flower", m_newAwardMode)));
}

void PrizeModelWidget::on_pushButton_doll_clicked()
{
    sendAward(QString::number(awardIdOf("pushButton_doll", m_newAwardMode)));
}

void PrizeModelWidget::resizeEvent(QResizeEvent *event)
{
    PrizeModel::resizeEvent(event);
    // The panel's place is computed from the surrounding size, so it has to be moved again after
    // each resize.
    if (m_moreGifts != nullptr)
        placeMoreGifts();
}

void PrizeModelWidget::on_btnMoreGift_clicked()
{
    toggleMoreGifts();
}

// The member flag holds the open state; visibility and the button's check mark are made to follow
// it.
void PrizeModelWidget::toggleMoreGifts()
{
    m_moreGiftsOpen = !m_moreGiftsOpen;
    if (m_moreGifts == nullptr) {
        qCritical() << "More gift widget is null.";
        return;
    }
    if (m_moreGiftsOpen) {
        placeMoreGifts();
        m_moreGifts->show();
        // Brings the panel above its siblings, which could otherwise cover it.
        m_moreGifts->raise();
    } else {
        m_moreGifts->hide();
    }
    ui->btnMoreGift->setChecked(m_moreGiftsOpen);
}

// Both callers make sure the gift panel exists. In surroundings of 1200 by 800, a panel 200 high
// goes to x = 780, y = 540, which leaves 60 below it.
void PrizeModelWidget::placeMoreGifts()
{
    const QWidget *outer = parentWidget() != nullptr ? parentWidget() : this;
    m_moreGifts->move(outer->width() / 2 + 180, outer->height() - m_moreGifts->height() - 60);
}

// Resets the state when the gift panel reports its closing; otherwise the next click on the button
// would count as closing it again.
void PrizeModelWidget::slot_onCloseWidget()
{
    m_moreGiftsOpen = false;
    ui->btnMoreGift->setChecked(false);
}

void PrizeModelWidget::slot_onReceiveGift(QString fileName, QString filePath)
{
    qInfo().noquote() << QStringLiteral("DTest ") << fileName << filePath;
    // Only the name is passed on; showGiftAnimation finds the picture's path by that name in the
    // gift map, and the path received here is just logged.
    sendGiftAward(fileName);
}

void PrizeModelWidget::slot_joinClassModel(QString uid)
{
    WidgetVideoItem *item = m_videoItems->getItemByUid(uid);
    // The overlay and the notice stay in place unless there is a video to show.
    if (item == nullptr || !item->attachVideoView())
        return;
    item->hideOverlay();
    item->setAlertMsg(QString());
    item->muteVideo(false);
}

// Giving awards.

void PrizeModelWidget::sendAward(const QString &awardId)
{
    // Text that is not a number, 0 and anything above the last built-in kind stop here, before an
    // animation or a request starts.
    bool isNumber = false;
    const int kind = awardId.toInt(&isNumber, 10);
    if (!isNumber || kind < 1 || kind > AwardPresentations::kLastBuiltinKind) {
        qWarning().noquote() << QStringLiteral("not an award kind: %1").arg(awardId);
        return;
    }
    giveAward(awardId, false);
}

void PrizeModelWidget::sendGiftAward(const QString &giftName)
{
    if (!AwardPresentations::isGiftName(giftName)) {
        qWarning().noquote() << QStringLiteral("not a gift: %1").arg(giftName);
        return;
    }
    giveAward(giftName, true);
}

void PrizeModelWidget::giveAward(const QString &awardText, bool gift)
{
    // toInt gives 0 for text that is not a number. The roster, the save request and a gift's
    // animation use the text, while the class message and the event record use this number.
    const int awardId = awardText.toInt();
    QStringList uids;
    for (int i = 0; i < m_awardTiles.size(); ++i) {
        ModelWidgetVideo *tile = m_awardTiles.at(i);
        // Only selected tiles take part. The flag passed below depends on the position among all
        // tiles, so selected tiles 0 and 3 get true and false.
        if (!tile->isSelected())
            continue;
        const bool shown
            = gift ? showGiftAnimation(tile, awardText, true) : showAwardAnimation(tile, awardId, true, i % 2 == 0);
        // A student whose tile showed nothing is left out of the saved record, the message and the
        // roster change.
        if (!shown)
            continue;
        uids.append(tile->uid());
        if (roster() == nullptr) {
            qWarning() << "userList is nullptr";
            return;
        }
        Utility::UserInfo member;
        // The whole row is read, changed in one field and written back, so the member's other data
        // is kept.
        if (roster()->getUserByUid(tile->uid(), member)) {
            member.lastAwardId = awardText;
            roster()->fillUserByUid(member);
        }
    }
    requestSaveAwardRecord(uids, awardText);
    sendAwardMessage(uids, awardId);
    if (!uids.isEmpty()) {
        EventRecord(267, QStringLiteral("award_user"))
            .text(QStringLiteral("room"), classId())
            .number(QStringLiteral("type"), awardId)
            .json(QStringLiteral("user"),
                QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(uids)).toJson(QJsonDocument::Compact)))
            .write();
    }
}

// One request covers all students of the award, their uids joined by a bar: "12" and "15" become
// "12|15". With no students nothing is sent.
void PrizeModelWidget::requestSaveAwardRecord(const QStringList &uids, const QString &awardId)
{
    if (uids.isEmpty())
        return;
    if (roster() == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    // The arguments are kept together as a value so that a repeated call sends exactly the same
    // data, even if the roster changes meanwhile.
    AwardRecordCall call;
    call.sid = uids.join(QLatin1Char('|'));
    call.tid = roster()->getTeacher().uid;
    call.awardId = awardId;
    call.classId = classId();
    startAwardRecordCall(call);
}

void PrizeModelWidget::startAwardRecordCall(const AwardRecordCall &call)
{
    EntityNetworkReplyHolder *holder
        = m_session.studentApis()->saveAwardRecord(this, call.sid, call.tid, call.awardId, call.classId);
    if (holder->replyHolder() != nullptr)
        holder->replyHolder()->armTimeout(kAwardRequestTimeoutMs);
    holder->setAutoDelete(true);
    // Holds only the latest call. An earlier one still running keeps its own arguments and flag
    // through the lambdas below.
    m_awardRequest = holder;
    // Whether the server answered decides whether the call may be sent again.
    auto answered = std::make_shared<bool>(false);
    // The flag is shared because both lambdas run after this function has returned. A failure that
    // follows a raw success therefore counts as answered.
    connect(holder, &EntityNetworkReplyHolder::signal_onRawSuccess, this, [answered] { *answered = true; });
    connect(holder, &EntityNetworkReplyHolder::signal_onSuccess, this, &PrizeModelWidget::slot_replySuccess);
    connect(holder, &EntityNetworkReplyHolder::signal_onFailure, this,
        [this, call, answered](const BaseEntity &failure) { onAwardRecordFailure(call, failure, *answered); });
}

// Network errors arrive here negated: a refused connection is -1 and an unknown host -3. Other
// errors, such as a timeout, leave open whether the server stored the record, so they are not
// repeated.
void PrizeModelWidget::onAwardRecordFailure(AwardRecordCall call, const BaseEntity &failure, bool answered)
{
    // Only a call that provably never reached the server is sent again: the record is not idempotent.
    const bool neverSent = !answered
        && (failure.errorCode == -int(QNetworkReply::ConnectionRefusedError)
            || failure.errorCode == -int(QNetworkReply::HostNotFoundError));
    // The call is passed by value, and its attempt number travels with the copy into the next
    // request, which is what ends the repetition.
    if (neverSent && call.attempt < kAwardRequestRetries) {
        ++call.attempt;
        qWarning().noquote()
            << QStringLiteral("award record not sent (%1), sending again: %2").arg(failure.errorCode).arg(call.attempt);
        startAwardRecordCall(call);
        return;
    }
    if (answered) {
        qCritical().noquote() << QStringLiteral("获取信息失败，错误码：errorCode") << failure.errorCode
                              << QStringLiteral("错误信息errorMsg") << failure.errorMsg;
    }
    // Reached only once no further attempt follows, so one award leaves at most one failure entry
    // in the action log.
    slot_replyFailure(failure);
}

void PrizeModelWidget::slot_replySuccess(QString response)
{
    AwardRecordReply reply;
    if (!parseAwardRecordReply(response, reply)) {
        qInfo().noquote() << QStringLiteral("parse json error json:") << response;
        return;
    }
    qInfo().noquote() << QStringLiteral("获取响应的信息 errorCode=") << reply.errorCode;
    qInfo().noquote() << QStringLiteral("获取响应的信息 errorMsg = ") << reply.errorMsg;
    // A reply that arrived can still carry a refusal in its body; only 200 there counts as saved.
    if (reply.errorCode == 200) {
        qInfo().noquote() << QStringLiteral("获取响应的时间 time:") << reply.time;
    } else {
        qCritical().noquote() << QStringLiteral("获取信息失败，错误码：errorCode") << reply.errorCode
                              << QStringLiteral("错误信息errorMsg") << reply.errorMsg;
    }
}

// The failure is only recorded. The animation already shown and the award noted in the roster by
// giveAward stay as they are.
void PrizeModelWidget::slot_replyFailure(BaseEntity baseEntity)
{
    qCritical().noquote() << QStringLiteral("请求响应失败，返回错误码errorCode: ") << baseEntity.errorCode;
    ActionLog::instance()->actionError(QStringLiteral("save_award_record_failed"),
        QStringLiteral("{class_id:%1,errorCode:%2}").arg(classId()).arg(baseEntity.errorCode));
}

// Does not wait for the save request: giveAward calls it right after starting that request, so the
// class can learn of an award whose record later fails.
void PrizeModelWidget::sendAwardMessage(const QStringList &uids, int awardId)
{
    if (roster() == nullptr) {
        qWarning() << "userList is nullptr";
        return;
    }
    m_session.giveAward(uids, awardId);
}

// Presenting awards.
