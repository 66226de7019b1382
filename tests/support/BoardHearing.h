// A board outside a class hearing an inbox's drawing messages, as the class's boards hand them to the board shown in
// a class: each goes to the board's take functions, which check it. Resetting the returned object stops it.
#pragma once

#include "protocol/dispatch/ClassInbox.h"
#include "whiteboard/BoardModel.h"

#include <QObject>

#include <memory>

namespace pelto::test {

inline std::unique_ptr<QObject> hearDrawing(ClassInbox &inbox, BoardModel &board)
{
    auto hearing = std::make_unique<QObject>();
    inbox.listen();
    BoardModel *b = &board;
    QObject::connect(&inbox, &ClassInbox::drawReceived, hearing.get(),
        [b](const ImMsgInfo &info, const DrawUnitData &data) { b->takeDrawMsg(info, data); });
    QObject::connect(&inbox, &ClassInbox::newDrawReceived, hearing.get(),
        [b](const ImMsgInfo &info, const DrawUnitEntity &data) { b->takeNewDrawMsg(info, data); });
    QObject::connect(&inbox, &ClassInbox::textReceived, hearing.get(),
        [b](const ImMsgInfo &info, const WBTextData &data) { b->takeTextMsg(info, data); });
    QObject::connect(&inbox, &ClassInbox::erasureReceived, hearing.get(),
        [b](const ImMsgInfo &info, const ErasureData &data) { b->takeErasure(info, data); });
    QObject::connect(&inbox, &ClassInbox::undoDrawReceived, hearing.get(),
        [b](const ImMsgInfo &info, const UndoDrawData &data) { b->takeUndo(info, data); });
    // The board going ends it too.
    QObject::connect(&board, &QObject::destroyed, hearing.get(), [h = hearing.get()] { QObject::disconnect(h); });
    return hearing;
}

} // namespace pelto::test
