#pragma once
// The numbers a peer echoes back (wire ids, handles that travel as nexus ids, the first serials) come
// from the system's entropy: a sender that sees none of the traffic must not be able to tell the next
// one, or it could forge frames that the receiver takes for its peer's.
#include <cstdint>

namespace kvsock {

// 32 bits from getrandom, handed out from a small buffer per thread, so that a message costs no system
// call of its own.
std::uint32_t systemRandom32();

}  // namespace kvsock
