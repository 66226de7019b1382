// What the teacher's not-downloaded material rows share: the download event of the row's file and
// the fill that grows over the row while the file comes.
#pragma once

#include <QString>

class QWidget;

namespace MaterialDownloadRow {

// Event 214; type 2 an audio file, 3 a video file; state 1 started, 2 done, 3 failed.
void writeEvent(int type, int state, const QString &fileUrl);
// The fill keeps its left edge and becomes width pixels wide.
void setFillWidth(QWidget *fill, int width);

} // namespace MaterialDownloadRow
