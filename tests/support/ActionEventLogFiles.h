// Opens the action and event logs into temporary files for one test and reads their lines back.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace pelto::test {

class ActionEventLogFiles
{
public:
    struct ActionLine
    {
        QString kind; // "error", "normal", "click", "im"
        QString name;
        QString info;
    };

    ActionEventLogFiles();
    ~ActionEventLogFiles();
    ActionEventLogFiles(const ActionEventLogFiles &) = delete;
    ActionEventLogFiles &operator=(const ActionEventLogFiles &) = delete;

    QList<ActionLine> actionLines() const;
    // Lines named name, as "kind|info".
    QStringList actions(const QString &name) const;
    // Each event line without its braces and its leading timestamp member.
    QStringList eventBodies() const;

private:
    QTemporaryDir m_dir;
};

} // namespace pelto::test
