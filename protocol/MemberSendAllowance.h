// What the class's broker lets one member (a student or the teacher) publish on the class's topics, counted by
// bytes: a steady rate, and a burst after a quiet spell. A message beyond it is refused (PUBACK 0x87). The broker's
// plugin holds the same figures (tools/brokerplugin, docs/broker.md item 10).
#pragma once

namespace MemberSendAllowance {

constexpr long long kBytesPerSecond = 256 * 1024;
constexpr long long kBurstBytes = 2 * 1024 * 1024;
// The fewest bytes one board point takes in a message ("0," in a stroke's point list): no member can send more
// points than the allowance carries at this size.
constexpr int kMinPointBytes = 2;

} // namespace MemberSendAllowance
