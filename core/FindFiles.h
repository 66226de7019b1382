// Lists the entries of a folder that match a wildcard, as the log manager and the log uploader need.
#pragma once

#include <QFileInfoList>
#include <QString>

// patternPath: a folder joined with a wildcard name ("…/log2/pelto_*2020-05-01*.log"). Appends
// every matching file and folder (case-insensitive, by name); appends nothing when the folder
// cannot be listed.
void findFiles(const QString &patternPath, QFileInfoList &out);
