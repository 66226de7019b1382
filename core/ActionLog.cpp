#include "core/ActionLog.h"

#include "core/BuiltinSettings.h"
#include "core/LogClock.h"
#include "core/PrivateFile.h"

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QTextStream>

namespace {

// Name and information are free texts; a line break in them would split the record in two.
QString oneLine(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

} // namespace

ActionLog::ActionLog() = default;
ActionLog::~ActionLog() = default;

ActionLog *ActionLog::instance()
{
    // Never deleted: threads may still write actions while static objects are destroyed.
    static ActionLog *const log = new ActionLog;
    return log;
}

void ActionLog::actionError(const QString &name, const QString &info)
{
    qCritical().noquote() << QStringLiteral("actionError -> actionName:%1, actionInfo:%2").arg(name, info);
    write(kError, info, name);
}

void ActionLog::actionNormal(const QString &name, const QString &info)
{
    write(kNormal, info, name);
}

void ActionLog::actionClick(const QString &name, const QString &info)
{
    write(kClick, info, name);
}

void ActionLog::actionIm(const QString &name, const QString &info)
{
    write(kIm, info, name);
}

QString ActionLog::kindText(int kind)
{
    switch (kind) {
    case kError:
        return QStringLiteral("error");
    case kNormal:
        return QStringLiteral("normal");
    case kClick:
        return QStringLiteral("click");
    case kIm:
        return QStringLiteral("im");
    default:
        return QString();
    }
}

QString ActionLog::linePrefix(int kind) const
{
    const qint64 stamp = logClockMs() + m_offset.load();
    return kindText(kind) + QStringLiteral(",1,") + appVersion() + QLatin1Char(',') + QString::number(stamp)
        + QLatin1Char(',');
}

void ActionLog::write(int kind, const QString &info, const QString &name)
{
    QMutexLocker lock(&m_mutex);
    if (!m_file || !m_file->isOpen())
        return;
    const QString line = linePrefix(kind) + oneLine(name) + QLatin1Char(',') + oneLine(info);
    QTextStream out(m_file.get());
    out << Qt::endl << line;
    out.flush();
}

bool ActionLog::open(const QString &path)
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
        qCritical("Create ActionLog file error.");
    return opened;
}

void ActionLog::close()
{
    QMutexLocker lock(&m_mutex);
    if (m_file && m_file->isOpen()) {
        m_file->flush();
        m_file->close();
    }
    m_file.reset();
}

void ActionLog::setTimeOffset(qint64 ms)
{
    QMutexLocker lock(&m_mutex);
    m_offset.store(ms);
}

qint64 ActionLog::timeOffset() const
{
    return m_offset.load();
}
