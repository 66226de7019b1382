#include "media/MaterialListPanelForm.h"

#include "widgets/BaseMainWidget.h"

#include "ui_MaterialListPanelForm.h"

#include <QLabel>

void MaterialListPanelForm::setupUi(BaseMainWidget *panel, const QString &title, const QString &outerLayoutName)
{
    // The form's slots connect by name on the panel (its close button).
    Ui::MaterialListPanelForm form;
    form.setupUi(panel);
    panel->setWindowFlags(panel->windowFlags() | Qt::FramelessWindowHint);
    panel->setResizable(false);
    form.verticalLayoutOuter->setObjectName(outerLayoutName);
    // A plain widget paints its sheet's background only when asked to.
    form.widgetRoot->setAttribute(Qt::WA_StyledBackground);
    form.labelTitle->setText(title);
    widgetContent = form.widgetContent;
    vlayoutContent = form.vlayoutContent;
    listWidget = form.listWidget;
}
