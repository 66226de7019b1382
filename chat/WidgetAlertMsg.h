// Stand-in until the helpdesk message panel comes: an empty panel the teacher window shows and hides.
#pragma once

#include <QWidget>

class WidgetAlertMsg : public QWidget
{
    Q_OBJECT
public:
    explicit WidgetAlertMsg(QWidget *parent = nullptr);

    void reloadList();
};
