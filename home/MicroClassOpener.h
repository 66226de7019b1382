// The road from a lesson's micro class entry to its window, shared by the home page card and the course
// page: the micro lesson request under a loading pane over the page, the cover download, the
// MicroClassWidget, one window per lesson, and the completion report when a window that was watched long
// enough closes.
#pragma once

#include "net/BaseEntity.h"
#include "net/BookedCourseDetail.h"
#include "net/MaterialRecords.h"

#include <QMap>
#include <QObject>
#include <QPointer>

#include <functional>

class EntityNetworkReplyHolder;
class LoadingWidget;
class MicroClassWidget;
class NetWorkDownloadReplyHolder;
class QWidget;

class MicroClassOpener : public QObject
{
    Q_OBJECT
public:
    // The source a new window is given (1 completed, 2 make-up); none leaves the window's own.
    using SourceProvider = std::function<int()>;

    static inline const QString kNoMicroClassText = QStringLiteral("该节课无微课堂");
    static inline const QString kEnterFailedText = QStringLiteral("进入微课堂失败");
    // The error code whose message the server means to be shown as it stands.
    static constexpr int kShownMessageCode = 410;
    // How long a micro class must have been open to count as watched.
    static constexpr qint64 kWatchedMs = 480000;

    // The loading pane covers page, and message boxes sit over it; a null parent makes the opener the
    // page's child. The stopwatches read the program's clock.
    explicit MicroClassOpener(QWidget *page, QObject *parent = nullptr);
    // The windows still open go with the page.
    ~MicroClassOpener() override;

    void setSourceProvider(SourceProvider provider) { m_source = std::move(provider); }
    // Without the stopwatch no watching time is measured and no completion is reported.
    void setStopwatch(bool on) { m_stopwatch = on; }
    // The class id the failure's action line names; none names the lesson's.
    void setFailureClassId(std::function<QString()> provider) { m_failureClassId = std::move(provider); }

    // Clicks are taken only while no request runs.
    bool isIdle() const { return m_idle; }
    LoadingWidget *loadingPane() const;
    MicroClassWidget *window(const QString &classId) const;
    // Any open window, or null.
    MicroClassWidget *anyWindow() const;
    int windowCount() const { return m_windows.size(); }
    const BookedCourseDetail &lesson() const { return m_lesson; }

    // Starts the stopwatch unless the lesson's micro class is done, then requests it. The caller has
    // checked that no request runs and no window of the lesson is open.
    void open(const BookedCourseDetail &lesson);
    // A lesson card's micro-class click: the "no micro class" box for a lesson without one; nothing while a
    // request runs; the lesson's open window handed to reopen; else the enter record with source, then open.
    void click(bool hasMicroClass, const BookedCourseDetail &lesson, int source,
        const std::function<void(MicroClassWidget *)> &reopen);

signals:
    void signal_windowOpened(MicroClassWidget *window);

public slots:
    void slot_getMicroClassInfo();
    void slot_onStart_getMicroClassInfo();
    void slot_onFinish_getMicroClassInfo();
    void slot_onSuccess_getMicroClassInfo(QString response);
    void slot_onFailure_getMicroClassInfo(BaseEntity baseEntity);
    void slot_onStart_download_MicroVideoCover() { }
    void slot_onFinish_download_MicroVideoCover() { }
    void slot_onSuccess_download_MicroVideoCover(QString url, QString filePath);
    void slot_onFailure_download_MicroVideoCover(int errorCode);
    void slot_microClassWClosed(BookedCourseDetail courseDetail);

private:
    struct OpenWindow
    {
        QPointer<MicroClassWidget> window;
        qint64 startedMs = -1; // -1: the stopwatch did not run for it
    };

    void closeLoadingPane();

    QWidget *m_page;
    SourceProvider m_source;
    std::function<QString()> m_failureClassId;
    bool m_stopwatch = true;
    bool m_idle = true;
    BookedCourseDetail m_lesson;
    qint64 m_startedMs = -1;
    MicroClassInfoEntity m_info;
    // Each window keeps the stopwatch of its own opening: a later opening of another lesson must not
    // shorten the time an earlier window was watched.
    QMap<QString, OpenWindow> m_windows;
    QPointer<LoadingWidget> m_loading;
    QPointer<EntityNetworkReplyHolder> m_request;
    QPointer<NetWorkDownloadReplyHolder> m_coverDownload;
};
