#include "core/LanguageInternationalization.h"

#include "core/BuiltinSettings.h"

#include <QCoreApplication>
#include <QTranslator>

void LanguageInternationalization::init()
{
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
        m_translator = nullptr;
        m_installed = nullptr;
    }
    if (!isStudentRole())
        return;
    m_translator = new QTranslator(this);
    // A catalogue that fails to load is kept but not installed: the forms show their English texts.
    if (m_translator->load(QStringLiteral(":/languages/change_language_CN.qm")))
        if (QCoreApplication::installTranslator(m_translator))
            m_installed = m_translator;
}
