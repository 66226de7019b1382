/*
 * Gives the tool bars of both roles their common parts: the microphone level drawn on the audio
 * button, and the switching and logging of a mute press. A level is turned into an image name by
 * the scale of the engine in use, and the image into a style sheet for the button's states. A mute
 * press flips the flag of the derived tool bar first, and both log records are then written from
 * the new value.
 */
#include "classroom/WidgetVideoTool.h"

#include "core/ActionLog.h"
#include "core/DottingLog.h"
#include "core/GlobalDataMgr.h"
#include "rtc/ISDKEngine.h"
#include "session/AppContext.h"

#include <QPushButton>

#include <cmath>

WidgetVideoTool::WidgetVideoTool(QWidget *parent)
    : QWidget(parent)
{ }

QString WidgetVideoTool::spriteSheet(const QString &image)
{
    static const char *const kStates[] = {"QPushButton", "QPushButton:hover", "QPushButton:pressed",
        "QPushButton:checked", "QPushButton:checked:hover", "QPushButton:checked:pressed"};
    QString sheet;
    // The order of kStates must match the order of the frames in the image. For example, the plain
    // checked state has index 3 and so starts at pixel 3 * 36 = 108.
    for (int i = 0; i < 6; ++i)
        sheet += QStringLiteral("%1{border-image: url(:/image/class/%2) 0 0 0 %3 repeat;}")
                     .arg(QLatin1String(kStates[i]), image)
                     .arg(i * 36);
    return sheet;
}

QString WidgetVideoTool::audioImageForVolume(int volume, int sdkType)
{
    // The Tencent engine is scaled from 100 and the others from 255. A volume of 50 is thus 0.5
    // and gives icon_audio40.png with Tencent, but about 0.196 and icon_audio0.png otherwise.
    const double level = sdkType == AVSDK::kTencentKind ? volume / 100.0 : volume / 255.0;
    if (std::isnan(level))
        return QString();
    if (level < 0.2)
        return QStringLiteral("icon_audio0.png");
    if (level < 0.4)
        return QStringLiteral("icon_audio20.png");
    if (level < 0.6)
        return QStringLiteral("icon_audio40.png");
    if (level < 0.8)
        return QStringLiteral("icon_audio60.png");
    if (level < 1.0)
        return QStringLiteral("icon_audio80.png");
    return QStringLiteral("icon_audio.png");
}

void WidgetVideoTool::applyVolume(QPushButton *button, int volume)
{
    const QString image = audioImageForVolume(volume, GlobalDataMgr::instance()->sdkType());
    if (!image.isEmpty())
        button->setStyleSheet(spriteSheet(image));
}

QString WidgetVideoTool::roomId() const
{
    return AppContext::instance()->curClassId();
}

// The flag is taken by reference, so the caller's member has already changed when the signal built
// from the result is emitted.
bool WidgetVideoTool::toggleMute(bool &enabled, const char *clickName, int type) const
{
    enabled = !enabled;
    writeClick(clickName, enabled ? 1 : 0);
    writeMuteEvent(type, enabled);
    return enabled;
}

void WidgetVideoTool::writeClick(const char *clickName, int flag) const
{
    ActionLog::instance()->actionClick(
        QLatin1String(clickName), QStringLiteral("{uid:%1, flag:%2}").arg(m_userInfo.uid).arg(flag));
}

// The mode runs opposite to the flag in the click record: a microphone switched on is logged with
// flag 1 there and mode 0 here.
void WidgetVideoTool::writeMuteEvent(int type, bool enabled) const
{
    DottingLog::instance()->write(
        QStringLiteral("\"event_id\":268,\"event_name\":\"mute_user\",\"attribute\":{\"room\":\"%1\",\"type\":%2,"
                       "\"user\":%3,\"mode\":%4}")
            .arg(roomId())
            .arg(type)
            .arg(userNumber())
            .arg(enabled ? 0 : 1));
}
