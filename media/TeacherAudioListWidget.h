// Stand-in until the in-class audio list lands: the teacher's list of the lesson's audio files with their
// lengths; closing it tells the class window.
#pragma once

#include "net/MaterialRecords.h"
#include "net/RequestAudioInfos.h"
#include "widgets/BaseMainWidget.h"

#include <QString>

class QListWidget;

class TeacherAudioListWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit TeacherAudioListWidget(QWidget *parent = nullptr);

    void setClassId(const QString &classId) { m_classId = classId; }
    QString classId() const { return m_classId; }
    // Rebuilds the rows; "no audio" when the list is empty.
    void bindData(const QString &materialId, const QVector<VoiceMaterial> &voices, const DurationMap &durations);
    QString materialId() const { return m_materialId; }
    QListWidget *list() const { return m_list; }

private:
    QString m_classId;
    QString m_materialId;
    QListWidget *m_list = nullptr;
};
