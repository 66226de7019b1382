// The form shared by the teacher's audio and video material panels: a white frame with a title,
// a close button and the list, 310 x 422, not resizable.
#pragma once

#include <QString>

class BaseMainWidget;
class QListWidget;
class QVBoxLayout;
class QWidget;

class MaterialListPanelForm
{
public:
    // Builds the form on panel; outerLayoutName keeps each panel's own layout name.
    void setupUi(BaseMainWidget *panel, const QString &title, const QString &outerLayoutName);

    // What the panels reach after the set-up: the content area, its layout and the list.
    QWidget *widgetContent = nullptr;
    QVBoxLayout *vlayoutContent = nullptr;
    QListWidget *listWidget = nullptr;
};
