// Stand-in until the teaching-video player lands: the student's receiver of the teacher's video-control
// messages, which keeps the class and its videos and checks that a message belongs to them.
#pragma once

#include "net/ClassInfoEntity.h"
#include "protocol/ImMsgInfo.h"
#include "protocol/ProtocolVideoControl.h"

#include <QObject>
#include <QString>

class StudentVideoControlUtil : public QObject
{
    Q_OBJECT
public:
    explicit StudentVideoControlUtil(QObject *parent = nullptr);

    void setClassInfo(const ClassInfoEntity &classInfo);
    QString classId() const { return m_classId; }
    QString materialId() const { return m_materialId; }
    int videoCount() const { return m_videos.size(); }
    // The last operation of this class taken (1-5), 0 before any.
    int lastOperation() const { return m_lastOperation; }

public slots:
    void slot_receiveVideoControl(const ImMsgInfo &info, const ProtocolVideoControl &protocol);

private:
    QString m_classId;
    QString m_materialId;
    QVector<VideoMaterial> m_videos;
    int m_lastOperation = 0;
};
