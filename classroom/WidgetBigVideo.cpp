/*
 * Shows one member's video in a panel and links that panel to the media engine. setUserInfo names
 * the member, attachVideoView registers the view for that uid, and setShowType sizes and shows the
 * panel. Closing it mutes the view and reports the uid, while taking the view out of the engine
 * stays a separate step, detachVideoView.
 */
#include "classroom/WidgetBigVideo.h"

#include "classroom/WidgetVideo.h"
#include "core/ActionLog.h"
#include "rtc/SDKProxy.h"
#include "session/GlobalCurrentUser.h"
#include "ui_WidgetBigVideo.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QtDebug>

namespace {

// Shared by all panels. A default QSize is -1 by -1 and so not valid, which means no override.
QSize s_desktopOverride;

} // namespace

WidgetBigVideo::WidgetBigVideo(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::WidgetBigVideo>())
{
    ui->setupUi(this);
    // Frameless only: the panel stays a child of the class window.
    setWindowFlags(Qt::FramelessWindowHint);
    qInfo().noquote()
        << QStringLiteral("myvideo: construct WidgetBigVideo, this:%1").arg(QString::number(quintptr(this), 16));
    ui->widgetTool->hide();
}

WidgetBigVideo::~WidgetBigVideo() = default;

void WidgetBigVideo::setDesktopSizeForTesting(const QSize &size)
{
    s_desktopOverride = size;
}

QSize WidgetBigVideo::desktopSize() const
{
    if (s_desktopOverride.isValid())
        return s_desktopOverride;
    const QScreen *shown = screen();
    if (shown == nullptr)
        shown = QGuiApplication::primaryScreen();
    return shown != nullptr ? shown->size() : QSize();
}

WidgetVideo *WidgetBigVideo::getVideoWidget() const
{
    return ui->widgetVideo;
}

// Detach before naming another member: detachVideoView unregisters the view under the uid held at
// that moment.
void WidgetBigVideo::setUserInfo(const Utility::UserInfo &info)
{
    m_member = info;
    ui->widgetVideo->setUid(info.name + QLatin1Char('-') + info.uid);
}

// A null view takes the registration away. The result is the engine's code, and attachVideoView
// reads 0 as success.
int WidgetBigVideo::registerView(QWidget *view)
{
    const int n = int(m_member.uid.toUInt());
    return m_member.uid == GlobalCurrentUser::uid() ? SDKProxy::instance()->setupLocalVideo(n, view)
                                                    : SDKProxy::instance()->setupRemoteVideo(n, view);
}

bool WidgetBigVideo::attachVideoView()
{
    m_attached = registerView(ui->widgetVideo) == 0;
    if (!m_attached)
        qCritical() << "switch video widget failured.";
    return m_attached;
}

void WidgetBigVideo::detachVideoView()
{
    if (!m_attached)
        return;
    registerView(nullptr);
    m_attached = false;
}

void WidgetBigVideo::setShowType(int type)
{
    WidgetVideo *view = ui->widgetVideo;
    if (type == 1) {
        view->setCropToFit(true);
        resize(300, 225);
    } else if (type == 2 || type == 3) {
        view->setCropToFit(false);
        const QSize desktop = desktopSize();
        // A desktop of 1920 x 1080 gives a panel of 1536 x 864 at 192, 108.
        const int w = int(desktop.width() * 0.8);
        const int h = int(desktop.height() * 0.8);
        resize(w, h);
        move((desktop.width() - w) / 2, (desktop.height() - h) / 2);
    }
    if (type != 0) {
        view->setVideoMuted(false);
        view->update();
        show();
    } else {
        view->setVideoMuted(true);
        hide();
    }
    m_showType = type;
}

void WidgetBigVideo::slot_deliverImage(int uid, QImage img)
{
    bool ok = false;
    const int own = m_member.uid.toInt(&ok);
    // toInt gives 0 for a uid that is no number; without the ok check such a member would show the
    // images of uid 0.
    if (ok && own == uid)
        ui->widgetVideo->setVideoImage(std::move(img));
}

void WidgetBigVideo::on_btnAudio_clicked()
{
    qDebug() << "on_btnAudio_clicked";
    // Flipped first, so the calls below pass the wanted state: from unmuted it becomes true and
    // the engine is asked for sound off (false). A result other than 0, kNoSwitch included, flips
    // it back.
    m_audioMuted = !m_audioMuted;
    // Without the own microphone's switch the own sound cannot change.
    constexpr int kNoSwitch = -1;
    int r = kNoSwitch;
    if (m_member.uid != GlobalCurrentUser::uid())
        r = SDKProxy::instance()->enableRemoteAudio(int(m_member.uid.toUInt()), !m_audioMuted);
    else if (m_localAudio)
        r = m_localAudio(!m_audioMuted);
    if (r != 0) {
        qCritical().noquote()
            << QStringLiteral("shiel audio is failed, isMute:%1  errCode:%2").arg(int(m_audioMuted)).arg(r);
        // The engine kept the old state: so does the button.
        m_audioMuted = !m_audioMuted;
        ui->btnAudio->setChecked(m_audioMuted);
    }
}

void WidgetBigVideo::on_btnZoom_clicked()
{
    ActionLog::instance()->actionClick(
        QStringLiteral("click_big_zoom"), QStringLiteral("{uid:%1,flag:%2}").arg(m_member.uid).arg(0));
    // The hiding and the signal happen in closeEvent, so a close from elsewhere ends the same way.
    close();
}

void WidgetBigVideo::closeEvent(QCloseEvent *event)
{
    ui->widgetVideo->setVideoMuted(true);
    hide();
    m_showType = 0;
    emit signal_exitBigVideo(m_member.uid);
    BaseMainWidget::closeEvent(event);
}
