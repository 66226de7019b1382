#include "core/Translatelanguage.h"

#include "core/BuiltinSettings.h"
#include "core/Paths.h"

#include <QDebug>
#include <QFile>

#include <mutex>

Translatelanguage *Translatelanguage::instance()
{
    static Translatelanguage *s_instance = nullptr;
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        s_instance = new Translatelanguage;
        s_instance->load();
    });
    return s_instance;
}

void Translatelanguage::load()
{
    loadFile(languagesDocPath());
}

void Translatelanguage::loadFileForTesting(const QString &path)
{
    loadFile(path);
}

void Translatelanguage::loadFile(const QString &path)
{
    m_doc = QDomDocument();
    qInfo().noquote() << "filePath:" << path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qInfo().noquote() << QStringLiteral("文件打开失败:") + path;
        return;
    }
    QString message;
    int line = 0;
    int column = 0;
    QDomDocument doc;
    if (!doc.setContent(&file, false, &message, &line, &column)) {
        qInfo().noquote() << "parse file failed at line" << line << ",column" << column << "," << message;
        return;
    }
    m_doc = doc;
}

QString Translatelanguage::translate(const QString &id, int language) const
{
    if (m_doc.isNull() || m_doc.documentElement().isNull()) {
        qInfo().noquote() << QStringLiteral("xml文件加载失败");
        return QString();
    }
    if (language == 0)
        language = isStudentRole() ? 2 : 1;
    const QString tag = language == 1 ? QStringLiteral("en") : QStringLiteral("cn");

    for (QDomNode node = m_doc.documentElement().firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        const QDomElement element = node.toElement();
        if (element.attribute(QStringLiteral("id")) != id)
            continue;
        const QDomElement text = element.firstChildElement(tag);
        return text.isNull() ? QString() : text.text();
    }
    return QString();
}
