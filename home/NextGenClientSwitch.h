// The teacher's way to a lesson of the next-generation platform: its installed client (platform 1)
// or the web classroom whose address the server wakes up for the class (platform 2).
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class BaseEntity;
class EntityNetworkReplyHolder;

class NextGenClientSwitch : public QObject
{
    Q_OBJECT
public:
    explicit NextGenClientSwitch(QObject *parent);

    // Platform 1 starts the installed client; 2 asks for the web classroom of classId.
    void open(int platform, const QString &classId);

private:
    void startInstalledClient();
    void requestWakeUp(const QString &classId);
    void onWakeUpSuccess(const QString &response);
    void onWakeUpFailure(const BaseEntity &baseEntity);
    // The box of a client or web page that did not open.
    static void showOpenFailure(const QString &text);

    QPointer<EntityNetworkReplyHolder> m_wakeUpReply;
};
