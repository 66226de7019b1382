// The open live class window, recorded by the window itself; nothing calls it through here.
#pragma once

class ClassWidget;

// GUI thread only. Set by the class window when it is made, cleared when its class mode goes.
void setCurrentClassWidget(ClassWidget *widget);
ClassWidget *currentClassWidget();
