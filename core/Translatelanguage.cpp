#include "core/Translatelanguage.h"

#include "core/BuiltinSettings.h"
#include "core/Paths.h"

#include <QDebug>
#include <QFile>
#include <QXmlStreamReader>

void Translatelanguage::load()
{
    loadFile(languagesDocPath());
}

void Translatelanguage::loadFileForTesting(const QString &path)
{
    // In place of the shipped table, which is then never read.
    callOnce([] {}, m_loadFlag);
    loadFile(path);
}

void Translatelanguage::loadFile(const QString &path)
{
    m_entries.clear();
    m_loaded = false;
    qInfo().noquote() << "filePath:" << path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qInfo().noquote() << QStringLiteral("文件打开失败:") + path;
        return;
    }
    // One pass builds the lookup table: entries are the root's child elements; the first entry of
    // an identifier wins, and in it the first "en" and "cn" child.
    QHash<QString, Entry> entries;
    QXmlStreamReader xml(&file);
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            // An entry without an id answers the empty identifier.
            const QString id = xml.attributes().value(QLatin1String("id")).toString();
            Entry entry;
            bool hasEn = false;
            bool hasCn = false;
            while (xml.readNextStartElement()) {
                const bool isEn = !hasEn && xml.name() == QLatin1String("en");
                const bool isCn = !hasCn && xml.name() == QLatin1String("cn");
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                if (isEn)
                    entry.en = text;
                else if (isCn)
                    entry.cn = text;
                hasEn = hasEn || isEn;
                hasCn = hasCn || isCn;
            }
            if (!entries.contains(id))
                entries.insert(id, entry);
        }
    }
    // What follows the root must still be well formed, as a whole-document parse requires.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError()) {
        qInfo().noquote() << "parse file failed at line" << xml.lineNumber() << ",column" << xml.columnNumber() << ","
                          << xml.errorString();
        return;
    }
    m_entries = std::move(entries);
    m_loaded = true;
}

QString Translatelanguage::translate(const QString &id, int language)
{
    callOnce([this] { load(); }, m_loadFlag);
    if (!m_loaded) {
        qInfo().noquote() << QStringLiteral("xml文件加载失败");
        return QString();
    }
    if (language == 0)
        language = isStudentRole() ? 2 : 1;
    const auto found = m_entries.constFind(id);
    if (found == m_entries.constEnd())
        return QString();
    return language == 1 ? found->en : found->cn;
}
