// The videos and their sound files of today's lessons, fetched ahead of class by the student main windows.
#pragma once

#include "net/BookedCourseDetail.h"

#include <QString>
#include <QVector>

namespace TodayVideoDownloads {

// The id of the set in the download queue.
inline const QString kResourceId = QStringLiteral("today's_resource");

// Queues the smaller version of each lesson video (else the full one) and its sound file; nothing when the
// lessons have no video, since an empty set would only end another running set.
void start(const QVector<BookedCourseDetail> &lessons);

// Today's lessons of a student main window, read from its booked-lessons answer: their videos are
// fetched at the first readable answer and again each time a class window closes.
class TodayLessons
{
public:
    // answerName names the answer in the log lines.
    void read(const QString &response, const char *answerName);
    void downloadAgain() const;
    const QVector<BookedCourseDetail> &lessons() const { return m_lessons; }

private:
    QVector<BookedCourseDetail> m_lessons;
    bool m_downloadRequested = false;
};

} // namespace TodayVideoDownloads
