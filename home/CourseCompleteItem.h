// The card of one completed lesson: preview, screen recording and micro class.
#pragma once

#include "home/CourseRecordCardBase.h"

class QLabel;

class CourseCompleteItem : public CourseRecordCardBase
{
    Q_OBJECT
public:
    explicit CourseCompleteItem(QWidget *parent = nullptr);

    void setCourseInfo(const BookedCourseDetail &courseInfo);
    // The current playback connection; null once it is released.
    QTcpSocket *playbackConnection() const { return m_videoSocket; }

public slots:
    void on_btnScreenRecord_clicked();
    void slot_videoConnected();
    void slot_videoDisConnected();
    void slot_videoReceiveMsg();

private:
    bool m_hasRecording = false;
    QPointer<QTcpSocket> m_videoSocket;
    QPushButton *m_btnScreenRecord = nullptr;
    QLabel *m_labCurseLabel = nullptr;
};
