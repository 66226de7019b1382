// One log-upload request of the main program, as command 1 carries it.
#pragma once

#include <QMetaType>
#include <QString>

struct upload_log_param
{
    QString logDirPath; // the folder holding the log files; the zip is written there
    QString curLogFileName; // the main log being written; never uploaded
    QString curActionLogFileName; // the action log being written; never uploaded
    QString appVersion; // first part of the zip name
    QString possibleId; // second part of the zip name
    QString uId; // form field "user_id"
    QString baseUrl; // where the zip is posted
    QString logSrc; // form field "source"
    QString curDottingLogFileName; // the event log being written; never uploaded
};

Q_DECLARE_METATYPE(upload_log_param)

// Lets the record travel in queued signals; safe to call more than once.
void registerUploadLogParam();
