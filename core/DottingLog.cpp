#include "core/DottingLog.h"

#include "core/LogClock.h"
#include "core/PrivateFile.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QTextStream>

DottingLog::DottingLog() = default;
DottingLog::~DottingLog() = default;

DottingLog *DottingLog::instance()
{
    // Never deleted: threads may still write events while static objects are destroyed.
    static DottingLog *const log = new DottingLog;
    return log;
}

void DottingLog::write(const QString &body)
{
    QMutexLocker lock(&m_mutex);
    if (!m_file || !m_file->isOpen())
        return;
    // One record per line: a raw line break (only possible in a caller-made body) is JSON blank space.
    QString members = body;
    members.replace(QLatin1Char('\r'), QLatin1Char(' '));
    members.replace(QLatin1Char('\n'), QLatin1Char(' '));
    QString line = QStringLiteral("{\"timestamp\":") + QString::number(logClockMs() + m_offset.load());
    if (!members.isEmpty())
        line += QLatin1Char(',') + members;
    line += QLatin1Char('}');
    QTextStream out(m_file.get());
    out << line << Qt::endl;
    out.flush();
}

bool DottingLog::open(const QString &path)
{
    bool opened = false;
    {
        QMutexLocker lock(&m_mutex);
        m_file = std::make_unique<QFile>(path);
        opened = PrivateFile::open(*m_file, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
        if (opened)
            m_offset.store(0);
    }
    // Logged outside the lock: the main log must never wait on this one.
    if (!opened)
        qCritical("Create DottingLog file error.");
    return opened;
}

void DottingLog::close()
{
    QMutexLocker lock(&m_mutex);
    if (m_file && m_file->isOpen()) {
        m_file->flush();
        m_file->close();
    }
    m_file.reset();
}

qint64 DottingLog::timeOffset() const
{
    return m_offset.load();
}

void DottingLog::setTimeOffset(qint64 ms)
{
    QMutexLocker lock(&m_mutex);
    m_offset.store(ms);
}
