// A reply holder that delivers a canned answer instead of a server's.
#pragma once

#include "net/EntityNetworkReplyHolder.h"
#include "net/MockHttpResponseMgr.h"

#include <QString>

// Wraps no request. After the delay it emits signal_onSuccess with the body, whatever the body
// holds, and nothing else: no start, raw success, failure or finish.
class MockEntityNetworkReplyHolder : public EntityNetworkReplyHolder
{
    Q_OBJECT
public:
    MockEntityNetworkReplyHolder(QObject *parent, const MockResponse &response);
    ~MockEntityNetworkReplyHolder() override;

public slots:
    void slot_onMockHttpResponse();

private:
    int m_delay = 0;
    QString m_body;
};
