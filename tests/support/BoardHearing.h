// A board outside a class hearing an inbox's drawing messages, as the class's boards hand them to the board shown in
// a class: each goes to the board's take functions, which check it. Resetting the returned object stops it.
#pragma once

#include "protocol/dispatch/ClassInbox.h"
#include "whiteboard/BoardModel.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace pelto::test {

inline std::unique_ptr<QObject> hearDrawing(ClassInbox &inbox, BoardModel &board)
{
    auto hearing = std::make_unique<QObject>();
    inbox.listen();
    // A board gone meanwhile hears nothing.
    const QPointer<BoardModel> b = &board;
    QObject::connect(
        &inbox, &ClassInbox::drawReceived, hearing.get(), [b](const ImMsgInfo &info, const DrawUnitData &data) {
            if (b)
                b->takeDrawMsg(info, data);
        });
    QObject::connect(
        &inbox, &ClassInbox::newDrawReceived, hearing.get(), [b](const ImMsgInfo &info, const DrawUnitEntity &data) {
            if (b)
                b->takeNewDrawMsg(info, data);
        });
    QObject::connect(
        &inbox, &ClassInbox::textReceived, hearing.get(), [b](const ImMsgInfo &info, const WBTextData &data) {
            if (b)
                b->takeTextMsg(info, data);
        });
    QObject::connect(
        &inbox, &ClassInbox::erasureReceived, hearing.get(), [b](const ImMsgInfo &info, const ErasureData &data) {
            if (b)
                b->takeErasure(info, data);
        });
    QObject::connect(
        &inbox, &ClassInbox::undoDrawReceived, hearing.get(), [b](const ImMsgInfo &info, const UndoDrawData &data) {
            if (b)
                b->takeUndo(info, data);
        });
    return hearing;
}

} // namespace pelto::test
