#include "md5.h"

#include <bit>
#include <cstring>

namespace kvenc {
namespace {

inline std::uint32_t load32(const unsigned char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

inline void store32(unsigned char* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// Round functions written so that each step has a short dependency chain on b: F and G select with
// xor/and, G adds its two halves independently, I needs one or and one xor.
#define KV_F(x, y, z) ((((y) ^ (z)) & (x)) ^ (z))
#define KV_H(x, y, z) ((x) ^ (y) ^ (z))
#define KV_I(x, y, z) ((y) ^ ((x) | ~(z)))

#define KV_STEP_F(a, b, c, d, k, s, t) \
    a += KV_F(b, c, d) + (k) + (t);    \
    a = std::rotl(a, s) + (b);

#define KV_STEP_G(a, b, c, d, k, s, t)             \
    a += (k) + (t) + ((~(d)) & (c)) + ((d) & (b)); \
    a = std::rotl(a, s) + (b);

#define KV_STEP_H(a, b, c, d, k, s, t) \
    a += KV_H(b, c, d) + (k) + (t);    \
    a = std::rotl(a, s) + (b);

#define KV_STEP_I(a, b, c, d, k, s, t) \
    a += KV_I(b, c, d) + (k) + (t);    \
    a = std::rotl(a, s) + (b);

// Digests `blocks` whole 64-byte blocks, keeping the chaining words in registers across them.
void transform(std::uint32_t st[4], const unsigned char* p, std::size_t blocks) {
    std::uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
    for (; blocks != 0; --blocks, p += 64) {
        const std::uint32_t x0 = load32(p), x1 = load32(p + 4), x2 = load32(p + 8), x3 = load32(p + 12),
                            x4 = load32(p + 16), x5 = load32(p + 20), x6 = load32(p + 24), x7 = load32(p + 28),
                            x8 = load32(p + 32), x9 = load32(p + 36), x10 = load32(p + 40), x11 = load32(p + 44),
                            x12 = load32(p + 48), x13 = load32(p + 52), x14 = load32(p + 56), x15 = load32(p + 60);
        const std::uint32_t aa = a, bb = b, cc = c, dd = d;

        KV_STEP_F(a, b, c, d, x0, 7, 0xd76aa478u)
        KV_STEP_F(d, a, b, c, x1, 12, 0xe8c7b756u)
        KV_STEP_F(c, d, a, b, x2, 17, 0x242070dbu)
        KV_STEP_F(b, c, d, a, x3, 22, 0xc1bdceeeu)
        KV_STEP_F(a, b, c, d, x4, 7, 0xf57c0fafu)
        KV_STEP_F(d, a, b, c, x5, 12, 0x4787c62au)
        KV_STEP_F(c, d, a, b, x6, 17, 0xa8304613u)
        KV_STEP_F(b, c, d, a, x7, 22, 0xfd469501u)
        KV_STEP_F(a, b, c, d, x8, 7, 0x698098d8u)
        KV_STEP_F(d, a, b, c, x9, 12, 0x8b44f7afu)
        KV_STEP_F(c, d, a, b, x10, 17, 0xffff5bb1u)
        KV_STEP_F(b, c, d, a, x11, 22, 0x895cd7beu)
        KV_STEP_F(a, b, c, d, x12, 7, 0x6b901122u)
        KV_STEP_F(d, a, b, c, x13, 12, 0xfd987193u)
        KV_STEP_F(c, d, a, b, x14, 17, 0xa679438eu)
        KV_STEP_F(b, c, d, a, x15, 22, 0x49b40821u)

        KV_STEP_G(a, b, c, d, x1, 5, 0xf61e2562u)
        KV_STEP_G(d, a, b, c, x6, 9, 0xc040b340u)
        KV_STEP_G(c, d, a, b, x11, 14, 0x265e5a51u)
        KV_STEP_G(b, c, d, a, x0, 20, 0xe9b6c7aau)
        KV_STEP_G(a, b, c, d, x5, 5, 0xd62f105du)
        KV_STEP_G(d, a, b, c, x10, 9, 0x02441453u)
        KV_STEP_G(c, d, a, b, x15, 14, 0xd8a1e681u)
        KV_STEP_G(b, c, d, a, x4, 20, 0xe7d3fbc8u)
        KV_STEP_G(a, b, c, d, x9, 5, 0x21e1cde6u)
        KV_STEP_G(d, a, b, c, x14, 9, 0xc33707d6u)
        KV_STEP_G(c, d, a, b, x3, 14, 0xf4d50d87u)
        KV_STEP_G(b, c, d, a, x8, 20, 0x455a14edu)
        KV_STEP_G(a, b, c, d, x13, 5, 0xa9e3e905u)
        KV_STEP_G(d, a, b, c, x2, 9, 0xfcefa3f8u)
        KV_STEP_G(c, d, a, b, x7, 14, 0x676f02d9u)
        KV_STEP_G(b, c, d, a, x12, 20, 0x8d2a4c8au)

        KV_STEP_H(a, b, c, d, x5, 4, 0xfffa3942u)
        KV_STEP_H(d, a, b, c, x8, 11, 0x8771f681u)
        KV_STEP_H(c, d, a, b, x11, 16, 0x6d9d6122u)
        KV_STEP_H(b, c, d, a, x14, 23, 0xfde5380cu)
        KV_STEP_H(a, b, c, d, x1, 4, 0xa4beea44u)
        KV_STEP_H(d, a, b, c, x4, 11, 0x4bdecfa9u)
        KV_STEP_H(c, d, a, b, x7, 16, 0xf6bb4b60u)
        KV_STEP_H(b, c, d, a, x10, 23, 0xbebfbc70u)
        KV_STEP_H(a, b, c, d, x13, 4, 0x289b7ec6u)
        KV_STEP_H(d, a, b, c, x0, 11, 0xeaa127fau)
        KV_STEP_H(c, d, a, b, x3, 16, 0xd4ef3085u)
        KV_STEP_H(b, c, d, a, x6, 23, 0x04881d05u)
        KV_STEP_H(a, b, c, d, x9, 4, 0xd9d4d039u)
        KV_STEP_H(d, a, b, c, x12, 11, 0xe6db99e5u)
        KV_STEP_H(c, d, a, b, x15, 16, 0x1fa27cf8u)
        KV_STEP_H(b, c, d, a, x2, 23, 0xc4ac5665u)

        KV_STEP_I(a, b, c, d, x0, 6, 0xf4292244u)
        KV_STEP_I(d, a, b, c, x7, 10, 0x432aff97u)
        KV_STEP_I(c, d, a, b, x14, 15, 0xab9423a7u)
        KV_STEP_I(b, c, d, a, x5, 21, 0xfc93a039u)
        KV_STEP_I(a, b, c, d, x12, 6, 0x655b59c3u)
        KV_STEP_I(d, a, b, c, x3, 10, 0x8f0ccc92u)
        KV_STEP_I(c, d, a, b, x10, 15, 0xffeff47du)
        KV_STEP_I(b, c, d, a, x1, 21, 0x85845dd1u)
        KV_STEP_I(a, b, c, d, x8, 6, 0x6fa87e4fu)
        KV_STEP_I(d, a, b, c, x15, 10, 0xfe2ce6e0u)
        KV_STEP_I(c, d, a, b, x6, 15, 0xa3014314u)
        KV_STEP_I(b, c, d, a, x13, 21, 0x4e0811a1u)
        KV_STEP_I(a, b, c, d, x4, 6, 0xf7537e82u)
        KV_STEP_I(d, a, b, c, x11, 10, 0xbd3af235u)
        KV_STEP_I(c, d, a, b, x2, 15, 0x2ad7d2bbu)
        KV_STEP_I(b, c, d, a, x9, 21, 0xeb86d391u)

        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    st[0] = a;
    st[1] = b;
    st[2] = c;
    st[3] = d;
}

#undef KV_F
#undef KV_H
#undef KV_I
#undef KV_STEP_F
#undef KV_STEP_G
#undef KV_STEP_H
#undef KV_STEP_I

}  // namespace

void Md5::reset() {
    state[0] = 0x67452301u;
    state[1] = 0xefcdab89u;
    state[2] = 0x98badcfeu;
    state[3] = 0x10325476u;
    bytes = 0;
}

void Md5::update(const void* data, std::size_t len) {
    auto p = static_cast<const unsigned char*>(data);
    std::size_t used = static_cast<std::size_t>(bytes & 63);
    bytes += len;
    if (used != 0) {
        const std::size_t take = len < 64 - used ? len : 64 - used;
        std::memcpy(buffer + used, p, take);
        p += take;
        len -= take;
        if (used + take < 64) return;
        transform(state, buffer, 1);
    }
    // Whole blocks straight from the caller's memory, no copy.
    if (len >= 64) {
        transform(state, p, len / 64);
        p += len & ~std::size_t{63};
        len &= 63;
    }
    if (len != 0) std::memcpy(buffer, p, len);
}

void Md5::final(unsigned char digest[16]) {
    const std::uint64_t bits = bytes << 3;  // the length modulo 2^64 bits, as RFC 1321 counts it
    std::size_t used = static_cast<std::size_t>(bytes & 63);
    buffer[used++] = 0x80;
    if (used > 56) {
        std::memset(buffer + used, 0, 64 - used);
        transform(state, buffer, 1);
        used = 0;
    }
    std::memset(buffer + used, 0, 56 - used);
    store32(buffer + 56, static_cast<std::uint32_t>(bits));
    store32(buffer + 60, static_cast<std::uint32_t>(bits >> 32));
    transform(state, buffer, 1);
    for (int i = 0; i < 4; ++i) store32(digest + 4 * i, state[i]);
}

void Md5::clear() {
    // Volatile stores so the wipe of a dying context is not optimised away.
    volatile unsigned char* p = reinterpret_cast<volatile unsigned char*>(this);
    for (std::size_t i = 0; i < sizeof(*this); ++i) p[i] = 0;
}

void toHex(const unsigned char digest[16], char* out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 15];
    }
}

}  // namespace kvenc
