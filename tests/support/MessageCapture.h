// Collects the Qt messages raised while it lives (they still reach the previous handler).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace pelto::test {

class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture &) = delete;
    MessageCapture &operator=(const MessageCapture &) = delete;

    QStringList messages() const;
    QStringList messages(QtMsgType type) const;
    // All messages joined by line feeds.
    QString text() const;
    bool contains(const QString &part) const;
    // True when a message of that type equals text exactly.
    bool hasMessage(QtMsgType type, const QString &text) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

    QtMessageHandler m_previous = nullptr;
    MessageCapture *m_outer = nullptr;
    QList<QPair<QtMsgType, QString>> m_messages;
};

} // namespace pelto::test
