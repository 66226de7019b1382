// One viewing of the stand-in preview program: a small window that shows the URL it was sent and
// answers "closed" on its connection when the user closes it.
#pragma once

#include <QPointer>
#include <QTcpSocket>
#include <QWidget>

class QLabel;

class PreviewViewer : public QWidget
{
    Q_OBJECT
public:
    // Takes the connection over; the viewer deletes itself when it is closed.
    explicit PreviewViewer(QTcpSocket *socket, QWidget *parent = nullptr);
    ~PreviewViewer() override;

    QString url() const;

signals:
    // The first bytes of the connection have arrived and are on show.
    void signal_urlShown(QString url);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void slot_readUrl();

    QPointer<QTcpSocket> m_socket;
    QByteArray m_received;
    QLabel *m_labelUrl = nullptr;
};
