// Puts the web engine's windows behind the web window hooks; the program calls it once at start.
#pragma once

class WebWindowInstaller
{
public:
    static void install();
    // Empties the HTTP cache of the profile the web pages and courseware load through.
    static void clearHttpCache();
    // Makes that profile, and with it the engine and its helper processes, before any page needs them.
    static void warmUp();
    // Draws a small page in a view that is never on screen, each step in a turn of its own; the view goes a
    // second after its page has loaded. The first view of a run sets up the scene graph and its shaders,
    // which the first page's window would otherwise wait for. Then makes the first content window's view
    // the same way, drawn off screen at its size and kept for that window, and calls drawn. Once a page
    // window was opened that has happened: drawn is called at once.
    static void drawOffScreen(void (*drawn)());
};
