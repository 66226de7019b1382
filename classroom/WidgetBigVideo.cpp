#include "classroom/WidgetBigVideo.h"

#include "classroom/WidgetVideo.h"
#include "rtc/SDKProxy.h"
#include "session/GlobalCurrentUser.h"

#include <QVBoxLayout>
#include <QtDebug>

WidgetBigVideo::WidgetBigVideo(QWidget *parent)
    : BaseMainWidget(parent)
    , m_view(new WidgetVideo(this))
{
    setObjectName(QStringLiteral("WidgetBigVideo"));
    setWindowFlags(Qt::FramelessWindowHint);
    m_view->setObjectName(QStringLiteral("widgetVideo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_view);
    setMinimumSize(300, 225);
    resize(300, 225);
}

int WidgetBigVideo::registerView(QWidget *view)
{
    const int n = int(m_member.uid.toUInt());
    return m_member.uid == GlobalCurrentUser::uid() ? SDKProxy::instance()->setupLocalVideo(n, view)
                                                    : SDKProxy::instance()->setupRemoteVideo(n, view);
}

bool WidgetBigVideo::attachVideoView()
{
    m_attached = registerView(m_view) == 0;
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
    m_showType = type;
    if (type == 1) {
        m_view->setCropToFit(true);
        resize(300, 225);
    } else if (type == 2 || type == 3) {
        m_view->setCropToFit(false);
    }
    setVisible(type != 0);
}
