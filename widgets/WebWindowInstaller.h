// Puts the web engine's windows behind the web window hooks; the program calls it once at start.
#pragma once

class WebWindowInstaller
{
public:
    static void install();
    // Empties the HTTP cache of the profile the web pages and courseware load through.
    static void clearHttpCache();
    // Makes that profile, and with it the engine and its helper processes, before any page needs them; then,
    // a turn later, draws a small page in a view that is never on screen and goes a second after its load.
    static void warmUp();
};
