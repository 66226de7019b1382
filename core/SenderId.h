// The one check on who a received classroom message says it is from, on every transport and before anything
// reads the sender.
#pragma once

#include <QString>

namespace SenderId {

// The service's user ids are numbers; longer texts are no id of this system.
constexpr int kMaxDigits = 20;

// Whether a user id from the wire is written the one way the service writes ids: 1 to kMaxDigits ASCII digits, the
// first of them not 0. The media engines read ids as numbers and report them back in this form, so "020001" would be
// one member to them and another to the roster, and "0" is nobody.
bool isPlain(const QString &id);

// Whether a received message's sender may be used at all: a plain id, or no sender on a message of type 0 (a text
// that does not read as an envelope is one), which nothing acts on or shows.
bool isUsable(int type, const QString &sender);

// What a log line shows of a sender that was refused: a bounded, printable excerpt and its length.
QString excerpt(const QString &sender);

} // namespace SenderId
