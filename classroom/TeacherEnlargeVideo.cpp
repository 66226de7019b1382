#include "classroom/TeacherEnlargeVideo.h"

#include "classroom/WidgetVideo.h"
#include "rtc/SDKProxy.h"
#include "session/GlobalCurrentUser.h"

#include <QVBoxLayout>

namespace {

int registerView(const QString &uid, QWidget *view)
{
    const int n = int(uid.toUInt());
    return uid == GlobalCurrentUser::uid() ? SDKProxy::instance()->setupLocalVideo(n, view)
                                           : SDKProxy::instance()->setupRemoteVideo(n, view);
}

} // namespace

TeacherEnlargeVideo::TeacherEnlargeVideo(QWidget *parent)
    : QWidget(parent)
    , m_view(new WidgetVideo(this))
{
    setObjectName(QStringLiteral("TeacherEnlargeVideo"));
    m_view->setObjectName(QStringLiteral("widgetVideo"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

void TeacherEnlargeVideo::setVideoVisible(bool visible)
{
    setVisible(visible);
}

bool TeacherEnlargeVideo::setVideoUid(const QString &uid)
{
    if (registerView(uid, m_view) != 0)
        return false;
    m_uid = uid;
    return true;
}

void TeacherEnlargeVideo::releaseVideo()
{
    if (m_uid.isEmpty())
        return;
    registerView(m_uid, nullptr);
    m_uid.clear();
}
