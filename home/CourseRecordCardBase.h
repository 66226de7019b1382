// What the completed and the missed lesson cards share: the form's upper part and button area, the
// course, unit, time and cover, the preview button's flow and the micro class button.
#pragma once

#include "net/BookedCourseDetail.h"

#include <QPointer>
#include <QTcpSocket>
#include <QWidget>

#include <memory>

namespace Ui {
class CourseRecordCardBase;
}
class NetWorkDownloadReplyHolder;
class QLabel;
class QPushButton;

class CourseRecordCardBase : public QWidget
{
    Q_OBJECT
public:
    ~CourseRecordCardBase() override;

    const BookedCourseDetail &courseInfo() const { return m_courseInfo; }
    // The current H5 preview connection; null once it is released.
    QTcpSocket *previewConnection() const { return m_previewSocket; }

signals:
    void signal_clickedMicroClass(bool hasMicroClass, BookedCourseDetail courseInfo);

public slots:
    void on_btnPreview_clicked();
    void on_btnMicroClass_clicked();
    void onStart_download_ClassCover() { }
    void onFinish_download_ClassCover() { }
    void onSuccess_download_ClassCover(QString url, QString filePath);
    void onFailure_download_ClassCover(int errorCode);
    void slot_Connected();
    void slot_disConnected();
    void slot_receiveMsg();

protected:
    // source: the card's value of the preview events; upperY and buttonsY: where the two parts lie.
    CourseRecordCardBase(QWidget *parent, const QString &objectName, int source, int upperY, int buttonsY);

    // A button of the card's grid; its look comes from the sheet by its name.
    QPushButton *addButton(const char *name, int row, int column, const QString &text);
    // A badge over the card's upper edge at x; its picture comes from the sheet by its name.
    QLabel *addBadge(const char *name, int x);
    // Enables the micro class button and connects it and the preview button, once both are added.
    void connectCardButtons();
    void fillNames(const BookedCourseDetail &courseInfo);
    void fillTime(const QDateTime &start);
    void setTimeText(const QString &text);
    // Downloads the cover, or logs that there is none and keeps the placeholder.
    void loadCover(const QString &url);
    // Called by the preview button before its event, on a card that reports previews.
    virtual void beforePreviewEvent() { }

    BookedCourseDetail m_courseInfo;
    bool m_hasMicroLesson = false;
    bool m_hasH5Preview = false;
    QPushButton *m_btnPreview = nullptr;
    QPushButton *m_btnMicroClass = nullptr;

private:
    std::unique_ptr<Ui::CourseRecordCardBase> ui;
    int m_source;
    QPointer<NetWorkDownloadReplyHolder> m_coverHolder;
    QPointer<QTcpSocket> m_previewSocket;
};
