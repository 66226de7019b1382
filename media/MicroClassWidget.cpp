/*
 * Swaps one embedded player at a time with the cover. A press on play takes the first video of the
 * list, hides the cover, builds the player and may start the single-shot report timer. The
 * player's end, a failed video widget and a replay lead back through recoverCover, which restores
 * the normal layout and clears m_playerWidget. That pointer can become null in the middle of
 * createPlayer, so it is tested again after calls into the player. Course detail and class info
 * have to be set before play, since they supply the report condition and the video.
 */
#include "media/MicroClassWidget.h"

#include "core/ActionLog.h"
#include "core/EventRecord.h"
#include "media/MicroClassVideoPlayerWidget.h"
#include "media/WidgetPlayerTool.h"
#include "net/BaseEntity.h"
#include "net/EntityNetworkReplyHolder.h"
#include "net/StudentApis.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// Title bar, body and the root layout's margins add up to this: 1 + 38 + 650 + 1 = 690 high and 1
// + 1022 + 1 = 1024 wide.
const QSize kNormalSize(1024, 690);
// In m_body's coordinates, and used for both the cover area and the player, so the player appears
// exactly where the cover was.
const QRect kPlayerRect(50, 149, 924, 464);

// The object name is what a style sheet can select the part by, and WA_StyledBackground makes it
// paint the background set there.
QWidget *part(const QString &name, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setAttribute(Qt::WA_StyledBackground);
    return widget;
}

// Without a screen the normal size at the origin stands in, so slot_normalMicroVideoClass computes
// the position 0, 0.
QRect availableGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), kNormalSize);
}

} // namespace

MicroClassWidget::MicroClassWidget(QWidget *parent)
    : BaseMainWidget(parent)
{
    // The system frame is gone, so the title bar made in buildForm supplies the minimise and close
    // buttons.
    setWindowFlag(Qt::FramelessWindowHint);
    // Has to run before the lines below, which use the labels it creates.
    buildForm();
    m_description->clear();
    m_name->clear();
    m_reportTimer = new QTimer(this);
    m_reportTimer->setSingleShot(true);
    m_reportTimer->setInterval(kReportDelayMs);
    connect(m_reportTimer, &QTimer::timeout, this, &MicroClassWidget::slot_dottingTimerout);
}

MicroClassWidget::~MicroClassWidget() = default;

void MicroClassWidget::buildForm()
{
    setObjectName(QStringLiteral("MicroClassWidget"));
    setWindowTitle(QStringLiteral("微课堂"));
    setMinimumSize(kNormalSize);
    resize(kNormalSize);
    auto *root = new QVBoxLayout(this);
    root->setSpacing(0);
    root->setContentsMargins(1, 1, 1, 1);

    m_titleBar = part(QStringLiteral("widget"), this);
    m_titleBar->setMinimumSize(1022, 38);
    m_titleBar->setFixedHeight(38);
    auto *titleRow = new QHBoxLayout(m_titleBar);
    titleRow->setContentsMargins(10, 4, 10, 4);
    QWidget *logo = part(QStringLiteral("widget_3"), m_titleBar);
    logo->setFixedSize(110, 30);
    titleRow->addWidget(logo);
    titleRow->addStretch();
    auto *minimise = new QPushButton(m_titleBar);
    minimise->setObjectName(QStringLiteral("btn_min"));
    minimise->setFixedSize(20, 20);
    titleRow->addWidget(minimise);
    auto *close = new QPushButton(m_titleBar);
    close->setObjectName(QStringLiteral("btn_close"));
    close->setFixedSize(20, 20);
    titleRow->addWidget(close);
    root->addWidget(m_titleBar);

    m_body = part(QStringLiteral("widget_2"), this);
    m_body->setMinimumSize(1022, 650);
    root->addWidget(m_body, 1);

    // The parts of the body have fixed geometry and no layout. Switching the size therefore means
    // hiding or moving them by hand, and the player can be laid over them.
    m_nameRow = part(QStringLiteral("widget_5"), m_body);
    m_nameRow->setGeometry(0, 19, 1024, 30);
    auto *nameLayout = new QHBoxLayout(m_nameRow);
    nameLayout->setContentsMargins(50, 0, 0, 0);
    QWidget *tag = part(QStringLiteral("label"), m_nameRow);
    tag->setFixedSize(99, 30);
    nameLayout->addWidget(tag);
    m_name = new QLabel(m_nameRow);
    m_name->setObjectName(QStringLiteral("label_2"));
    nameLayout->addWidget(m_name);
    nameLayout->addStretch();

    m_descriptionRow = part(QStringLiteral("widget_6"), m_body);
    m_descriptionRow->setGeometry(0, 64, 1024, 66);
    auto *descriptionLayout = new QHBoxLayout(m_descriptionRow);
    descriptionLayout->setContentsMargins(50, 0, 50, 0);
    m_description = new QTextEdit(m_descriptionRow);
    m_description->setObjectName(QStringLiteral("textEdit"));
    m_description->setMinimumSize(900, 66);
    m_description->setReadOnly(true);
    m_description->setFrameShape(QFrame::NoFrame);
    descriptionLayout->addWidget(m_description);

    // Holds the picture and the play button together, so hiding this one widget makes room for the
    // player.
    m_coverArea = part(QStringLiteral("widget_4"), m_body);
    m_coverArea->setGeometry(kPlayerRect);
    m_cover = part(QStringLiteral("widget_7"), m_coverArea);
    m_cover->setGeometry(2, 2, 920, 460);
    auto *coverGrid = new QGridLayout(m_cover);
    auto *play = new QPushButton(m_cover);
    play->setObjectName(QStringLiteral("btn_play"));
    play->setFixedSize(100, 99);
    coverGrid->addWidget(play, 0, 0, Qt::AlignCenter);

    connect(minimise, &QPushButton::clicked, this, &MicroClassWidget::on_btnMin_clicked);
    connect(close, &QPushButton::clicked, this, &MicroClassWidget::on_btnClosed_clicked);
    connect(play, &QPushButton::clicked, this, &MicroClassWidget::on_btnPlayer_clicked);
}

void MicroClassWidget::setSource(int source)
{
    m_source = source;
}

// On a running timer QTimer begins the wait anew with the new interval.
void MicroClassWidget::setReportDelay(int ms)
{
    m_reportTimer->setInterval(ms);
}

// The window works on its own copy: a successful report changes the status in it, and closeEvent
// sends that copy out.
void MicroClassWidget::setCourseDetail(const BookedCourseDetail &courseDetail)
{
    m_courseDetail = courseDetail;
    m_name->setText(courseDetail.materials.mname);
    m_name->adjustSize();
}

void MicroClassWidget::setMicroClassInfo(const MicroClassInfoEntity &info)
{
    m_microClassInfo = info;
    m_description->setPlainText(QStringLiteral("    ") + info.description);
    QTextCursor cursor(m_description->document());
    for (QTextBlock block = m_description->document()->begin(); block.isValid(); block = block.next()) {
        // Plain text has one block per line of input, and line height is a block property, so the
        // loop visits them all. setPlainText builds new blocks, hence the repeat on each call. 130
        // means 1.3 times the normal height: 20 pixels become 26.
        cursor.setPosition(block.position());
        QTextBlockFormat format = block.blockFormat();
        format.setLineHeight(130, QTextBlockFormat::ProportionalHeight);
        cursor.setBlockFormat(format);
    }
    m_description->adjustSize();
}

void MicroClassWidget::setCoverImage(const QString &path)
{
    QPixmap picture(path);
    m_hasCover = !picture.isNull();
    if (!m_hasCover) {
        qWarning("micro class: the cover is no picture");
        return;
    }
    // Fits the picture inside the 924x464 area without distortion: 928x928 becomes 464x464.
    picture = picture.scaled(m_coverArea->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPalette palette = m_coverArea->palette();
    palette.setBrush(QPalette::Window, QBrush(picture));
    m_cover->setPalette(palette);
    // Without this the widget would not fill itself with the palette's Window brush.
    m_cover->setAutoFillBackground(true);
}

void MicroClassWidget::on_btnMin_clicked()
{
    showMinimized();
}

void MicroClassWidget::on_btnClosed_clicked()
{
    // The player goes first, so its closeEvent ends playback and recoverCover runs before the
    // window itself closes.
    if (m_playerWidget)
        m_playerWidget->close();
    close();
}

void MicroClassWidget::on_btnPlayer_clicked()
{
    if (m_microClassInfo.video_list.isEmpty()) {
        qWarning("micro class: no video to play");
        return;
    }
    // The report is tied to status "0". A successful report sets "1", so later presses start no
    // timer; a failed one leaves "0", and the next press waits again. Closing just the player does
    // not stop a running wait.
    playMicroClassVideo(m_microClassInfo.video_list.first().source_url);
    // One report per window at a time: a press while one is pending starts none.
    if (m_courseDetail.micro_lesson_status == QLatin1String("0") && !m_reportTimer->isActive())
        m_reportTimer->start();
}

void MicroClassWidget::playMicroClassVideo(const QString &url)
{
    // The default id matches the material built below, so the player closes and its signal runs
    // recoverCover before this call returns. m_playerWidget is then null already.
    if (m_playerWidget && m_playerWidget->isVisible())
        m_playerWidget->onFinished(QString());
    // A player that did not close by itself goes all the same: the window holds one at most.
    if (m_playerWidget)
        recoverCover();
    // Must follow the clean-up above, because recoverCover shows the cover again.
    m_coverArea->hide();
    VideoMaterial material;
    material.video = url;
    material.video_sm = url;
    // If the video widget fails, m_playerWidget is null afterwards and the cover is back, hence
    // the test that follows.
    createPlayer(material);
    if (m_playerWidget)
        m_playerWidget->onPlay();
    else
        qCritical("playerWidget is empty");
    m_currentVideoUrl = url;
    qInfo().noquote() << "Play micro class video url:" << url;
}

void MicroClassWidget::createPlayer(const VideoMaterial &material)
{
    // The local pointer stays usable for the connections and initAll, while m_playerWidget may be
    // cleared during initAll.
    auto *player = new MicroClassVideoPlayerWidget(m_body);
    m_playerWidget = player;
    connect(
        player, &MicroClassVideoPlayerWidget::signal_maxVideoWidget, this, &MicroClassWidget::slot_maxMicroVideoClass);
    connect(player, &MicroClassVideoPlayerWidget::signal_minVideoWidget, this,
        &MicroClassWidget::slot_normalMicroVideoClass);
    // A player without picture gives the cover back.
    connect(player, &MicroClassVideoPlayerWidget::signal_recoverMicroClass, this,
        &MicroClassWidget::slot_roCoverMicroClass);
    // The recover signal can be emitted inside this call, so it had to be connected beforehand.
    // Its handler clears m_playerWidget, and the test below then leaves the rest undone.
    player->initAll(true);
    if (!m_playerWidget)
        return;
    connect(player, &MicroClassVideoPlayerWidget::signal_closeWidget, this, &MicroClassWidget::slot_player_closed);
    player->setAttribute(Qt::WA_DeleteOnClose);
    player->openVideoMaterial(material);
    // Replaces the share of the screen that initAll chose as size.
    player->setGeometry(kPlayerRect);
    player->setFullScreenState(false);
    player->show();
}

// Sets the two parts directly, so they have their final size at once instead of after the next
// layout pass. For 1024x690 the title bar gets 1022x38 and the body 1022x650 from y = 39.
void MicroClassWidget::placeFrame(const QRect &geometry)
{
    setGeometry(geometry);
    m_titleBar->setGeometry(1, 1, width() - 2, 38);
    m_body->setGeometry(1, 39, width() - 2, height() - 40);
}

// The player covers the whole body, and the video is 4 pixels smaller each way: a 1920x1040 area
// gives a 1918x1000 player and a 1914x996 video. The video's resize moves the tool bar too.
void MicroClassWidget::slot_maxMicroVideoClass()
{
    if (!m_playerWidget)
        return;
    placeFrame(availableGeometry());
    m_playerWidget->setGeometry(0, 0, width() - 2, height() - 40);
    if (QWidget *video = m_playerWidget->videoWidget())
        video->setGeometry(0, 0, width() - 6, height() - 44);
    m_playerWidget->show();
    m_coverArea->hide();
    m_nameRow->hide();
    m_descriptionRow->hide();
}

// Does nothing without a player, so the window then stays where it is. A 1920x1040 area puts it at
// left 448, top 175. The player is shown and the cover hidden here; recoverCover reverses both
// afterwards.
void MicroClassWidget::slot_normalMicroVideoClass()
{
    if (!m_playerWidget)
        return;
    const QRect area = availableGeometry();
    placeFrame(QRect((area.width() - kNormalSize.width()) / 2, (area.height() - kNormalSize.height()) / 2,
        kNormalSize.width(), kNormalSize.height()));
    m_playerWidget->setGeometry(kPlayerRect);
    if (QWidget *video = m_playerWidget->videoWidget())
        video->setGeometry(2, 2, 920, 460);
    m_playerWidget->show();
    m_coverArea->hide();
    m_nameRow->show();
    m_descriptionRow->show();
}

void MicroClassWidget::slot_player_closed()
{
    qInfo("preview: slot_player_closed");
    recoverCover();
}

void MicroClassWidget::slot_roCoverMicroClass()
{
    recoverCover();
}

void MicroClassWidget::recoverCover()
{
    // Called while m_playerWidget is still set, since it returns early otherwise and a full-screen
    // window would keep its size.
    slot_normalMicroVideoClass();
    // The player may still be inside its own handlers: it goes once they return.
    if (m_playerWidget) {
        // Signals the old player still emits on its way out no longer reach this window.
        m_playerWidget->disconnect(this);
        m_playerWidget->hide();
        m_playerWidget->deleteLater();
    }
    // The object lives on until the event loop deletes it, so the pointer is cleared by hand;
    // callers take null as "no player" right away.
    m_playerWidget = nullptr;
    m_coverArea->show();
    m_nameRow->show();
    m_descriptionRow->show();
}

void MicroClassWidget::slot_dottingTimerout()
{
    qInfo("Start micro class slot_dottingTimerout");
    // An earlier request is not cancelled, but its answer is no longer heard, so one reply at most
    // can change the status.
    if (m_makeUpReply)
        m_makeUpReply->disconnect(this);
    m_makeUpReply = StudentApis::instance()->saveMakeUpEvents(this, 1, m_courseDetail.id);
    connect(m_makeUpReply, &EntityNetworkReplyHolder::signal_onSuccess, this,
        &MicroClassWidget::slot_onSuccess_saveMakeupEvent);
    connect(m_makeUpReply, &EntityNetworkReplyHolder::signal_onFailure, this,
        &MicroClassWidget::slot_onFailure_saveMakeupEvent);
}

void MicroClassWidget::slot_onSuccess_saveMakeupEvent(QString response)
{
    qInfo().noquote() << "slot_onSuccess_saveMakeupEvent, response: " << response;
    m_courseDetail.micro_lesson_status = QStringLiteral("1");
}

// The status stays as it was and nothing is retried here; another press on play can start a new
// report.
void MicroClassWidget::slot_onFailure_saveMakeupEvent(BaseEntity baseEntity)
{
    ActionLog::instance()->actionError(
        QStringLiteral("saveMakeupEvent_failure"), QStringLiteral("{code:%1}").arg(baseEntity.errorCode));
    qCritical("slot_onFailure_saveMakeupEvent failed, errorCode:%d, errorMsg:%s", baseEntity.errorCode,
        qUtf8Printable(baseEntity.errorMsg));
}

void MicroClassWidget::closeEvent(QCloseEvent *event)
{
    // A report not yet due goes with the window.
    m_reportTimer->stop();
    EventRecord(kLeaveEventId, QStringLiteral("micro_class_leave"))
        .id(QStringLiteral("room"), m_courseDetail.id)
        .id(QStringLiteral("mid"), m_courseDetail.materials.mid)
        .number(QStringLiteral("source"), m_source)
        .write();
    // Carries the status as it stands now, "1" if a report succeeded while the window was open.
    emit signal_microClassWidgetClosed(m_courseDetail);
    BaseMainWidget::closeEvent(event);
}
