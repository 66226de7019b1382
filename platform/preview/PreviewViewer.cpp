/*
 * Collects the bytes a peer sends over its socket, shows them as text in a label, and tells the
 * peer when the window closes. Each read appends to m_received, and the whole buffer is then
 * decoded again for both the label and the signal. The socket becomes a child of the window, so it
 * is destroyed with it.
 */
#include "platform/preview/PreviewViewer.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A URL longer than this is not a URL; the rest is dropped so a peer cannot grow the window's memory.
constexpr int kMaxUrlBytes = 64 * 1024;

} // namespace

PreviewViewer::PreviewViewer(QTcpSocket *socket, QWidget *parent)
    : QWidget(parent)
    , m_socket(socket)
    , m_labelUrl(new QLabel(this))
{
    setObjectName(QStringLiteral("PreviewViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("peltoPreview"));
    resize(520, 160);
    m_labelUrl->setObjectName(QStringLiteral("labelPreviewUrl"));
    m_labelUrl->setWordWrap(true);
    m_labelUrl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_labelUrl->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_labelUrl);
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &PreviewViewer::slot_readUrl);
}

PreviewViewer::~PreviewViewer() = default;

QString PreviewViewer::url() const
{
    return m_labelUrl->text();
}

void PreviewViewer::slot_readUrl()
{
    // Drains the socket even when the buffer is already full, so surplus bytes do not pile up
    // there.
    const QByteArray data = m_socket->readAll();
    if (m_received.size() >= kMaxUrlBytes)
        return;
    // With 65,530 bytes held, at most 6 more are taken.
    m_received += data.left(kMaxUrlBytes - m_received.size());
    // Decoding everything again repairs a multi-byte character that was split between two reads.
    const QString url = QString::fromUtf8(m_received);
    m_labelUrl->setText(url);
    if (!isVisible())
        show();
    emit signal_urlShown(url);
}

void PreviewViewer::closeEvent(QCloseEvent *event)
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        m_socket->write("closed");
        m_socket->flush();
        m_socket->disconnectFromHost();
    }
    event->accept();
}
