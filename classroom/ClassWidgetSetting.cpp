#include "classroom/ClassWidgetSetting.h"

#include "core/SignalQueueMgr.h"

#include <QHBoxLayout>
#include <QPushButton>

ClassWidgetSetting::ClassWidgetSetting(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ClassWidgetSetting"));
    resize(92, 42);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const char *name : {"btnCamera", "btnAudio"}) {
        auto *button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(46, 42);
        layout->addWidget(button);
        // Both open the container's in-class device panel.
        connect(button, &QPushButton::clicked, this, [] { SignalQueueMgr::instance()->signalDeviceSettingInClass(); });
    }
}
