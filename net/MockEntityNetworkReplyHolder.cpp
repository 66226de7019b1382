#include "net/MockEntityNetworkReplyHolder.h"

#include <QTimer>

MockEntityNetworkReplyHolder::MockEntityNetworkReplyHolder(QObject *parent, const MockResponse &response)
    : EntityNetworkReplyHolder(parent, nullptr)
    , m_delay(response.delay)
    , m_body(response.body)
{
    // A timer with this object as context dies with it, so a holder deleted early answers nothing.
    QTimer::singleShot(m_delay, this, &MockEntityNetworkReplyHolder::slot_onMockHttpResponse);
}

MockEntityNetworkReplyHolder::~MockEntityNetworkReplyHolder() = default;

void MockEntityNetworkReplyHolder::slot_onMockHttpResponse()
{
    emit signal_onSuccess(m_body);
}
