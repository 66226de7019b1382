/*
 * Asks the X server, over a short-lived connection of its own, whether the compositing manager's
 * selection has an owner. Every call asks afresh, so the answer follows a manager that starts or
 * stops.
 */
#include "platform/os/WindowTranslucency.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

bool seeThroughWindowsShown()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return true;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    // xcb_connect returns an object even on failure, and that too has to be disconnected.
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S") + QByteArray::number(screen);
    // The 1 means "only if it exists": asking must not create the atom.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
    bool owned = false;
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t *owner
            = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        owned = owner != nullptr && owner->owner != XCB_NONE;
        std::free(owner);
    }
    std::free(atom);
    xcb_disconnect(connection);
    return owned;
}

} // namespace platform
