/*
 * Points the two log singletons at files in a private temporary directory for as long as the
 * object lives, and parses those files afresh on each query. Both readers go through
 * nonEmptyLines, so a file that can't be opened reads as no lines, not as an error. Because the
 * logs are shared, destroying one of these objects closes them for everyone.
 */
#include "tests/support/ActionEventLogFiles.h"

#include "core/ActionLog.h"
#include "core/DottingLog.h"

#include <QFile>
#include <QRegularExpression>

namespace pelto::test {

namespace {

QStringList nonEmptyLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringList();
    QStringList lines;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

} // namespace

ActionEventLogFiles::ActionEventLogFiles()
{
    ActionLog::instance()->open(m_dir.filePath(QStringLiteral("test.action.log")));
    DottingLog::instance()->open(m_dir.filePath(QStringLiteral("test.event.log")));
}

ActionEventLogFiles::~ActionEventLogFiles()
{
    // The destructor body runs before m_dir is destroyed, so both logs are closed before
    // QTemporaryDir removes their directory.
    ActionLog::instance()->close();
    DottingLog::instance()->close();
}

QList<ActionEventLogFiles::ActionLine> ActionEventLogFiles::actionLines() const
{
    // kind,1,version,time,name,info (the info may hold commas itself)
    QList<ActionLine> lines;
    for (const QString &line : nonEmptyLines(m_dir.filePath(QStringLiteral("test.action.log")))) {
        const QStringList fields = line.split(QLatin1Char(','));
        // A line with an empty info still has six fields and is kept; shorter lines are skipped.
        if (fields.size() < 6)
            continue;
        ActionLine action;
        action.kind = fields.at(0);
        action.name = fields.at(4);
        // "click,1,2,1000,save,a,b" splits into seven fields; joining from the sixth on restores
        // the info "a,b".
        action.info = fields.mid(5).join(QLatin1Char(','));
        lines << action;
    }
    return lines;
}

QStringList ActionEventLogFiles::actions(const QString &name) const
{
    QStringList found;
    for (const ActionLine &line : actionLines()) {
        if (line.name == name)
            found << line.kind + QLatin1Char('|') + line.info;
    }
    return found;
}

QStringList ActionEventLogFiles::eventBodies() const
{
    static const QRegularExpression head(QStringLiteral(R"(^\{"timestamp":-?\d+,?)"));
    QStringList bodies;
    for (QString line : nonEmptyLines(m_dir.filePath(QStringLiteral("test.event.log")))) {
        // {"timestamp":5,"a":{"b":1}} becomes "a":{"b":1}: one closing brace is chopped, so nested
        // ones stay. An event with only a timestamp gives an empty body.
        line.remove(head);
        if (line.endsWith(QLatin1Char('}')))
            line.chop(1);
        bodies << line;
    }
    return bodies;
}

} // namespace pelto::test
