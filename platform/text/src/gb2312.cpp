#include "text/gb2312.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace qv::text {
namespace {

// iconv descriptors are not thread-safe; each thread keeps its own pair.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts `in`; on an invalid or unconvertible sequence, appends `replacement` and skips
    // `skip(in)` bytes of input. Returns false when anything had to be replaced.
    template <class Skip>
    bool convert(std::string_view in, std::string& out, std::string_view replacement, Skip skip) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        bool clean = true;
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        char buf[512];
        while (left > 0) {
            char* dst = buf;
            size_t room = sizeof buf;
            size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(buf, size_t(dst - buf));
            if (r != size_t(-1)) continue;
            if (errno == E2BIG) continue;
            clean = false;
            out.append(replacement);
            size_t n = skip(std::string_view(src, left));
            src += n;
            left -= n;
        }
        char* dst = buf;
        size_t room = sizeof buf;
        iconv(cd_, nullptr, nullptr, &dst, &room);
        out.append(buf, size_t(dst - buf));
        return clean;
    }

private:
    iconv_t cd_;
};

// Length of the UTF-8 sequence starting at s[0] (1 for a stray byte).
size_t utf8SeqLen(std::string_view s) {
    const unsigned char c = static_cast<unsigned char>(s[0]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (n > s.size()) return s.size();
    for (size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;
    return n;
}

// A lead byte >= 0x81 of GBK starts a two-byte character.
size_t gbSeqLen(std::string_view s) { return static_cast<unsigned char>(s[0]) >= 0x81 && s.size() >= 2 ? 2 : 1; }

Converter& encoder() {
    thread_local Converter c("GB2312", "UTF-8");
    return c;
}

// Decoding accepts GBK, the superset that Windows used for GB2312 text.
Converter& decoder() {
    thread_local Converter c("UTF-8", "GBK");
    return c;
}

}  // namespace

std::string utf8ToGb2312(std::string_view utf8, bool* ok) {
    std::string out;
    out.reserve(utf8.size());
    bool clean = encoder().convert(utf8, out, "?", utf8SeqLen);
    if (ok) *ok = clean;
    return out;
}

std::string gb2312ToUtf8(std::string_view gb) {
    std::string out;
    out.reserve(gb.size() * 3 / 2);
    decoder().convert(gb, out, "\xEF\xBF\xBD", gbSeqLen);
    return out;
}

bool encodableInGb2312(std::string_view utf8) {
    bool ok = false;
    utf8ToGb2312(utf8, &ok);
    return ok;
}

std::string_view truncateGb2312(std::string_view gb, std::size_t maxBytes) {
    if (gb.size() <= maxBytes) return gb;
    size_t i = 0;
    while (i < gb.size()) {
        size_t n = static_cast<unsigned char>(gb[i]) >= 0x81 ? 2 : 1;
        if (i + n > maxBytes) break;
        i += n;
    }
    return gb.substr(0, i);
}

}  // namespace qv::text
