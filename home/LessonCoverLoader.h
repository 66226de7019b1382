// The cover picture of a student lesson card or page: a download still on its way for the lesson
// shown before is dropped, so that it cannot land on this one, and the new picture is shown scaled
// into its label.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class NetWorkDownloadReplyHolder;
class QLabel;

class LessonCoverLoader : public QObject
{
    Q_OBJECT
public:
    // The log lines: the opening of the download's lines ("schedule page"), the failure's name and the
    // level of the line for a lesson without a cover.
    struct Lines
    {
        const char *prefix;
        const char *failureName;
        QtMsgType missingLevel;
    };

    LessonCoverLoader(QLabel *label, const Lines &lines, QObject *parent);

    void load(const QString &url);
    NetWorkDownloadReplyHolder *download() const;

signals:
    void signal_shown(const QString &filePath);

private:
    void show(const QString &url, const QString &filePath);

    QLabel *m_label;
    Lines m_lines;
    QPointer<NetWorkDownloadReplyHolder> m_download;
};
