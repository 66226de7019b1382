// Built-in answer texts for a few calls, for working on the windows without a server.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

#include <QMap>
#include <QString>

// One canned answer: the body, delivered after the delay.
struct MockResponse
{
    int delay = 0; // ms
    QString body;
};

// Holds the canned answers by API name ("teacher.login", "teacher.schedule", "teacher.getclassinfo",
// "teacher.classinfo"). Created, and filled by init(), only when mockEnabled() answers true.
class MockHttpResponseMgr : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(MockHttpResponseMgr)
public:
    ~MockHttpResponseMgr() override;

    void init() override;
    // The answer for the API name; an empty one for a name not in the table.
    MockResponse response(const QString &apiName) const;

private:
    MockHttpResponseMgr();

    QMap<QString, MockResponse> m_responses;
};

// Whether the calls that have a canned answer use it instead of the server: off.
bool mockEnabled();
// Tests only: switches the canned answers on or off. Production code never calls it.
void setMockEnabledForTesting(bool enabled);
