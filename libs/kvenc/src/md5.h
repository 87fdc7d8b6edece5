#pragma once
// RFC 1321 MD5. The context lives on the caller's stack; clear() wipes it once the digest is taken.
#include <cstddef>
#include <cstdint>

namespace kvenc {

struct Md5 {
    std::uint32_t state[4];
    std::uint64_t bytes;       // message length so far; the bit count is derived at the end
    unsigned char buffer[64];  // partial block awaiting more input

    Md5() { reset(); }
    void reset();
    void update(const void* data, std::size_t len);
    void final(unsigned char digest[16]);
    void clear();
};

// Writes 32 lower-case hex digits of `digest` into out[0..31]; out[32] must already be NUL.
void toHex(const unsigned char digest[16], char* out);

}  // namespace kvenc
