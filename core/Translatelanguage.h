// Texts looked up by identifier in the XML string table shipped beside the program.
#pragma once

#include "core/Singleton.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>

class Translatelanguage : public QObject
{
    Q_OBJECT
    PELTO_SINGLETON(Translatelanguage)

public:
    // language: 0 by role (students Chinese, teachers English), 1 English, 2 Chinese. The shipped
    // table is read at the first lookup, from whichever thread makes it.
    QString translate(const QString &id, int language);
    void load();

    // Tests only: parses another table in place of the shipped one.
    void loadFileForTesting(const QString &path);

private:
    Translatelanguage() = default;
    void loadFile(const QString &path);

    // The texts of one identifier; a language the entry lacks is a null string.
    struct Entry
    {
        QString en;
        QString cn;
    };
    // The table's first entry of each identifier, read once; empty when the file did not parse.
    QHash<QString, Entry> m_entries;
    bool m_loaded = false;
    std::atomic<int> m_loadFlag {0};
};
