// Where the material documents get their PDF engine: the engine's library is a plugin beside the
// program (kPdfEnginePlugin), loaded when the first document is made; code that links the engine
// registers it instead.
#pragma once

#include <QString>

class MuPdfAPI;

namespace platform {

using PdfEngineCreate = MuPdfAPI *(*)();
using PdfEngineRelease = void (*)(MuPdfAPI *engine);
// Frees the buffer of the engine's last render; its pixels are no longer read.
using PdfEngineDropRender = void (*)(MuPdfAPI *engine);

constexpr const char *kPdfEnginePlugin = "pelto_pdf";

// Called by the engine's code when it is linked or loaded; an engine without dropRender keeps each
// render's buffer until its next render, close or release.
bool registerPdfEngine(PdfEngineCreate create, PdfEngineRelease release, PdfEngineDropRender dropRender = nullptr);

// A new engine, loading the plugin the first time; null (with one warning) when it cannot be loaded,
// which the documents take as "cannot open". A failed load is not retried.
MuPdfAPI *createPdfEngine();
// Releases an engine made by createPdfEngine; null is ignored.
void releasePdfEngine(MuPdfAPI *engine);
// Tells an engine made by createPdfEngine that its last render was copied, so that its buffer does not
// stay beside the copy; null, or an engine that registered no way to, is ignored.
void dropPdfRender(MuPdfAPI *engine);

// Tests: the folder the plugin is looked for in, in place of the program's; forgets a failed load.
void setPdfEnginePluginDirForTesting(const QString &dir);

} // namespace platform
