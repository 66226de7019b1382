// Saves on the server that a step around a lesson was done (learning material, interactive preview,
// micro class, replay) and tells which the server accepted, so that the card or page shows its flag.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class EntityNetworkReplyHolder;

class LessonStepTracker : public QObject
{
    Q_OBJECT
public:
    // The log lines of one step: the save begins (type, class id), it failed (class id, code,
    // message), its answer is unreadable.
    struct Texts
    {
        const char *startLine;
        const char *failureLine;
        const char *unreadableLine;
    };

    explicit LessonStepTracker(QObject *parent);

    // Sends the lesson event type for classId; step names it to the owner. A newer save of a step
    // replaces the request kept for it.
    void save(int step, int type, const QString &classId, const Texts &texts);
    // The request of a step while it runs.
    EntityNetworkReplyHolder *request(int step) const;

signals:
    // The server accepted the step; lessonDone is its answer's flag that every step is now done.
    void signal_stepSaved(int step, const QString &classId, bool lessonDone);

private:
    QHash<int, QPointer<EntityNetworkReplyHolder>> m_requests;
};
