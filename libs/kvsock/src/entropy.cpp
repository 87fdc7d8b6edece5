#include "entropy.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <random>

namespace kvsock {

namespace {

void fill(void* p, std::size_t len) {
    auto* out = static_cast<unsigned char*>(p);
    while (len > 0) {
        const ssize_t n = getrandom(out, len, 0);
        if (n > 0) {
            out += n;
            len -= std::size_t(n);
        } else if (n < 0 && errno != EINTR) {
            break;  // no getrandom (a kernel before 3.17): the library's other source below
        }
    }
    if (len == 0) return;
    std::random_device rd;  // reads the kernel's random device
    for (; len > 0; --len) *out++ = static_cast<unsigned char>(rd());
}

}  // namespace

std::uint32_t systemRandom32() {
    // Trivially destructible, so a thread of an unloaded library leaves nothing to run.
    thread_local std::array<std::uint32_t, 64> pool;
    thread_local std::size_t left = 0;
    if (left == 0) {
        fill(pool.data(), sizeof pool);
        left = pool.size();
    }
    return pool[--left];
}

}  // namespace kvsock
