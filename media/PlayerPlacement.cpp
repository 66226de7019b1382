#include "media/PlayerPlacement.h"

#include "widgets/PopupPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace PlayerPlacement {

QSize screenRoom(const QWidget *anchor)
{
    const QScreen *screen = anchor != nullptr ? anchor->window()->screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry().size() : QSize();
}

void placeOver(QWidget *player, const QWidget *anchor, const QSize &limit)
{
    if (player == nullptr)
        return;
    if (limit.isValid()) {
        const QSize room = (limit - kFrameAllowance).expandedTo(player->minimumSize());
        player->resize(player->size().boundedTo(room));
    }
    if (anchor != nullptr)
        PopupPlacement::centreOverWindow(player, anchor);
    else
        PopupPlacement::centreOnPrimaryScreen(player);
}

} // namespace PlayerPlacement
