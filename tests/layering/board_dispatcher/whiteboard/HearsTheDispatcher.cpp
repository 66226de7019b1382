// A board that hears the program's dispatcher itself, which the layering check refuses.
#include "protocol/dispatch/SendAndReceiveMsg.h"

void hearTheClass(QObject *board)
{
    QObject::connect(SendAndReceiveMsg::instance(), &SendAndReceiveMsg::signal_receiveDrawMsg, board, [] {});
}
