/*
 * Turns booked lessons into one list of files and hands it to the shared download manager under a
 * fixed id. The lessons object keeps the latest readable day, starts the download once by itself
 * and can repeat it later from the kept lessons without a new answer.
 */
#include "home/TodayVideoDownloads.h"

#include "core/LogMask.h"
#include "core/Paths.h"
#include "net/DownloadResourceMgr.h"

#include <QDebug>

void TodayVideoDownloads::start(const QVector<BookedCourseDetail> &lessons)
{
    const QString dir = downloadResourceDir();
    ResourceFileList files;
    for (const BookedCourseDetail &lesson : lessons) {
        for (const VideoMaterial &video : lesson.materials.videos) {
            // Each video adds two entries with the same target folder, so a lesson with two videos
            // adds four.
            files << ResourceFile(video.video_sm.isEmpty() ? video.video : video.video_sm, dir);
            files << ResourceFile(video.voice, dir);
        }
    }
    if (files.isEmpty())
        return;
    DownloadResourceMgr::instance()->downloadResources(kResourceId, files);
}

void TodayVideoDownloads::TodayLessons::read(const QString &response, const char *answerName)
{
    // The lessons carry their channel keys: only the masked answer is logged.
    qInfo("%s, response:%s", answerName, qUtf8Printable(maskSecrets(response)));
    BookedCourseDetailsResponse answer;
    if (!parseBookedCourseDetailsResponse(response, answer)) {
        qCritical("%s: from json to BookedCourseDetails failed", answerName);
        return;
    }
    // Like an unreadable answer, one without days leaves the kept lessons and the flag untouched,
    // so a later answer can still start the download.
    if (answer.data.isEmpty())
        return;
    // Only the first day of the answer is kept. Later answers replace it, but the flag below stops
    // them from starting another download.
    m_lessons = answer.data.first().data;
    if (!m_downloadRequested) {
        qInfo("setIsResourceReady value:%d", 1);
        m_downloadRequested = true;
        downloadAgain();
    }
}

void TodayVideoDownloads::TodayLessons::downloadAgain() const
{
    qInfo("downloadResource");
    start(m_lessons);
}
