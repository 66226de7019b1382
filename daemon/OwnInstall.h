// Where this helper was installed: its program folder, which the main program shares, and the install root.
#pragma once

#include <QString>

// The folder of the running executable; the main program the helper serves lies in it.
QString ownProgramFolder();
// The folder above it, which names the command socket of this install.
QString ownInstallRoot();
