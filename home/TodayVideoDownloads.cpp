#include "home/TodayVideoDownloads.h"

#include "core/Paths.h"
#include "net/DownloadResourceMgr.h"

void TodayVideoDownloads::start(const QVector<BookedCourseDetail> &lessons)
{
    const QString dir = downloadResourceDir();
    ResourceFileList files;
    for (const BookedCourseDetail &lesson : lessons) {
        for (const VideoMaterial &video : lesson.materials.videos) {
            files << ResourceFile(video.video_sm.isEmpty() ? video.video : video.video_sm, dir);
            files << ResourceFile(video.voice, dir);
        }
    }
    if (files.isEmpty())
        return;
    DownloadResourceMgr::instance()->downloadResources(kResourceId, files);
}
