// The teacher's panel of the lesson's audio files: a playable row for a file on disk, a download
// row for one that is not. Made once per class window and bound again at each opening.
#pragma once

#include "media/MaterialListPanelForm.h"
#include "net/MaterialRecords.h"
#include "net/RequestAudioInfos.h"
#include "widgets/BaseMainWidget.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QVector>

class LoadingWidget;
class QListWidget;
class QListWidgetItem;

class TeacherAudioListWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    // kind of a row
    static constexpr int kNotDownloaded = 0;
    static constexpr int kDownloaded = 1;

    struct Row
    {
        QListWidgetItem *item = nullptr;
        QPointer<QWidget> widget;
        int kind = kNotDownloaded;
    };

    explicit TeacherAudioListWidget(QWidget *parent = nullptr);
    ~TeacherAudioListWidget() override;

    void setClassId(const QString &classId) { m_classId = classId; }
    QString classId() const { return m_classId; }
    // Stores the three and builds the rows; "no audio" when the list is empty.
    void bindData(const QString &folderName, const QVector<VoiceMaterial> &voices, const DurationMap &durations);
    QString folderName() const { return m_folderName; }

    QListWidget *listWidget() const { return ui.listWidget; }
    LoadingWidget *loadingWidget() const { return m_loading; }
    Row row(const QString &url) const { return m_rows.value(url); }

    // A file counts as on disk when it is not empty and, with a checksum given, matches it; a file
    // that does not match is deleted.
    static bool isIntactFile(const QString &filePath, const QString &md5Hex);

public slots:
    void slot_onDownloadOk(QListWidgetItem *item, VoiceMaterial voice, QString url, int duration);
    void on_closePushButton_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildList();
    void buildItem(const VoiceMaterial &voice);
    void createItemWidget(const VoiceMaterial &voice, const QString &url, int duration);
    QWidget *createDownloadedItem(QListWidgetItem *item);
    QWidget *createNotDownloadedItem(QListWidgetItem *item);
    void slot_fileRejected(QListWidgetItem *item, VoiceMaterial voice);

    MaterialListPanelForm ui;
    QVector<VoiceMaterial> m_voices;
    QString m_folderName;
    LoadingWidget *m_loading = nullptr;
    DurationMap m_durations;
    QMap<QString, Row> m_rows;
    QString m_classId;
};
