// The card of one upcoming lesson: day and time, course, unit, teacher, cover and badge, with the
// enter and preview buttons.
#pragma once

#include "net/BookedCourseDetail.h"

#include <QPointer>
#include <QTcpSocket>
#include <QWidget>

#include <memory>

namespace Ui {
class CourseNotStartedItem;
}
class NetWorkDownloadReplyHolder;

class CourseNotStartedItem : public QWidget
{
    Q_OBJECT
public:
    explicit CourseNotStartedItem(QWidget *parent = nullptr);
    ~CourseNotStartedItem() override;

    void setCourseInfo(const BookedCourseDetail &courseInfo);
    const BookedCourseDetail &courseInfo() const { return m_courseInfo; }
    // The current preview connection; null once it is released.
    QTcpSocket *previewConnection() const { return m_previewSocket; }

signals:
    void signal_clickedJoinClass(BookedCourseDetail courseInfo);

public slots:
    void on_btnJoinClass_clicked();
    void on_btnPreview_clicked();
    void onStart_download_CouserCover() { }
    void onFinish_download_CouserCover() { }
    void onSuccess_download_CouserCover(QString url, QString filePath);
    void onFailure_download_CouserCover(int errorCode);
    void slot_Connected();
    void slot_disConnected();
    void slot_receiveMsg();

private:
    void fillTimeLabels(const QDateTime &start);

    std::unique_ptr<Ui::CourseNotStartedItem> ui;
    BookedCourseDetail m_courseInfo;
    QPointer<NetWorkDownloadReplyHolder> m_coverHolder;
    QPointer<QTcpSocket> m_previewSocket;
    bool m_hasH5Preview = false;
};
