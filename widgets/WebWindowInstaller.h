// Puts the web engine's windows behind the web window hooks; the program calls it once at start.
#pragma once

class WebWindowInstaller
{
public:
    static void install();
};
