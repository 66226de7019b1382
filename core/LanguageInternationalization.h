// Installs the Chinese catalogue of the form and code texts for the student role.
#pragma once

#include "core/Singleton.h"
#include "core/SingletonMgrBase.h"

class QTranslator;

class LanguageInternationalization : public SingletonMgrBase
{
    Q_OBJECT
    PELTO_SINGLETON(LanguageInternationalization)
public:
    void init() override;
    // The installed translator, or nullptr.
    QTranslator *translator() const { return m_installed; }

private:
    LanguageInternationalization() = default;
    QTranslator *m_translator = nullptr;
    QTranslator *m_installed = nullptr;
};
