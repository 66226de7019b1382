#include "media/StudentVideoControlUtil.h"

#include "protocol/dispatch/SendAndReceiveMsg.h"

#include <QtDebug>

StudentVideoControlUtil::StudentVideoControlUtil(QObject *parent)
    : QObject(parent)
{
    connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveVideoControl, this,
        &StudentVideoControlUtil::slot_receiveVideoControl);
}

void StudentVideoControlUtil::setClassInfo(const ClassInfoEntity &classInfo)
{
    m_classId = classInfo.class_id;
    m_materialId = classInfo.material.mid;
    m_videos = classInfo.material.videos;
}

void StudentVideoControlUtil::slot_receiveVideoControl(const ImMsgInfo &, const ProtocolVideoControl &protocol)
{
    if (protocol.classid != m_classId) {
        qInfo("different class id, recv:%s, self:%s", qUtf8Printable(protocol.classid.left(64)),
            qUtf8Printable(m_classId));
        return;
    }
    if (protocol.type < 1 || protocol.type > 5)
        return;
    m_lastOperation = protocol.type;
}
