/*
 * Appends lines to a log file under a mutex, so threads cannot mix their lines; writing works
 * between a successful open() and close().
 */
#include "core/LineLogFile.h"

#include "core/PrivateFile.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QTextStream>

LineLogFile::LineLogFile(const char *openError)
    : m_openError(openError)
{ }

// Defined here because unique_ptr needs the complete QFile type to delete it.
LineLogFile::~LineLogFile() = default;

void LineLogFile::writeLine(const QString &line, bool breakBefore)
{
    QMutexLocker lock(&m_mutex);
    if (!m_file || !m_file->isOpen())
        return;
    QTextStream out(m_file.get());
    if (breakBefore)
        out << Qt::endl << line;
    else
        out << line << Qt::endl;
    // With the break first, Qt::endl flushes before the line is added, so the line itself needs
    // this.
    out.flush();
}

bool LineLogFile::open(const QString &path)
{
    bool opened = false;
    {
        QMutexLocker lock(&m_mutex);
        // Replacing the pointer destroys a QFile left from an earlier open(), which closes it.
        m_file = std::make_unique<QFile>(path);
        opened = PrivateFile::open(*m_file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
        if (opened)
            m_offset.store(0);
    }
    // Logged outside the lock: the main log must never wait on this one.
    if (!opened)
        qCritical("%s", m_openError);
    return opened;
}

void LineLogFile::close()
{
    QMutexLocker lock(&m_mutex);
    if (m_file && m_file->isOpen()) {
        m_file->flush();
        m_file->close();
    }
    m_file.reset();
}

qint64 LineLogFile::timeOffset() const
{
    return m_offset.load();
}

void LineLogFile::setTimeOffset(qint64 ms)
{
    QMutexLocker lock(&m_mutex);
    m_offset.store(ms);
}
