#include "kvenc/kvenc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "md5.h"
#include "text/gb2312.h"

namespace {

constexpr std::size_t kOutBytes = 33;
constexpr std::size_t kReadChunk = std::size_t{1} << 20;

void finish(kvenc::Md5& ctx, char* out) {
    unsigned char digest[16];
    ctx.final(digest);
    kvenc::toHex(digest, out);
    ctx.clear();
    std::memset(digest, 0, sizeof digest);
}

// Names cross the interface as GB2312; the file system speaks UTF-8.
std::string fileName(const char* path) {
    const std::size_t n = std::strlen(path);
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(path[i]) >= 0x80) return qv::text::gb2312ToUtf8({path, n});
    return std::string(path, n);
}

// Feeds the whole file to ctx. Anything but a regular file we can read to its end leaves ctx empty:
// the file is read rather than mapped, so a concurrent truncation only shortens the input.
void digestFile(const char* path, kvenc::Md5& ctx) {
    const std::string name = fileName(path);
    // O_NONBLOCK so that opening a FIFO without a writer, or a device, cannot hang the caller.
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    std::unique_ptr<unsigned char[]> heap(new (std::nothrow) unsigned char[kReadChunk]);
    unsigned char fallback[16384];
    unsigned char* buf = heap ? heap.get() : fallback;
    const std::size_t cap = heap ? kReadChunk : sizeof fallback;

    for (;;) {
        const ssize_t got = ::read(fd, buf, cap);
        if (got > 0) {
            ctx.update(buf, static_cast<std::size_t>(got));
        } else if (got == 0) {
            return;
        } else if (errno != EINTR) {
            ctx.reset();  // a failed read means the file cannot be read: empty input, as for a missing file
            return;
        }
    }
}

}  // namespace

extern "C" std::int32_t kv_RFC_EncodeStr(const char* text, char* out) {
    if (out == nullptr) return 0;
    std::memset(out, 0, kOutBytes);
    kvenc::Md5 ctx;
    if (text != nullptr) ctx.update(text, std::strlen(text));
    finish(ctx, out);
    return 0;
}

extern "C" std::int32_t kv_RFC_EncodeFile(const char* path, char* out) {
    if (out == nullptr) return 0;
    std::memset(out, 0, kOutBytes);
    kvenc::Md5 ctx;
    if (path != nullptr) {
        try {
            digestFile(path, ctx);
        } catch (...) {
            ctx.reset();
        }
    }
    finish(ctx, out);
    return 0;
}
