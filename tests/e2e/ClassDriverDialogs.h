// The boxes and dialogs a member's program shows on its own (notices, prompts, device alerts), for the
// end-to-end class to see whether a command was obeyed.
#pragma once

#include <QJsonArray>

namespace e2e {

// Each visible top-level dialog or message box: {"class", "title", "text"}.
QJsonArray visibleDialogs();

} // namespace e2e
