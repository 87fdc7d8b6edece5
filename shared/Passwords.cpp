#include "Passwords.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>

#include <dlfcn.h>

#include <array>
#include <stdexcept>
#include <string>

namespace qv::passwords {
namespace {

// OpenSSL is opened at the first password rather than linked: the library binds all its symbols as it
// loads, which would hold up the sign-in dialog, shown before any password is checked.
struct Crypto {
    decltype(&::PKCS5_PBKDF2_HMAC) pbkdf2 = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::RAND_bytes) randomBytes = nullptr;
    decltype(&::CRYPTO_memcmp) memcmp = nullptr;
};

#ifndef OPENSSL_VERSION_MAJOR
#error "OpenSSL 3 or later is needed"
#endif
#define QV_TEXT(x) #x
#define QV_NUMBER_TEXT(x) QV_TEXT(x)
// The OpenSSL the program was built with.
constexpr const char* kCryptoLibrary = "libcrypto.so." QV_NUMBER_TEXT(OPENSSL_VERSION_MAJOR);

const Crypto& crypto() {
    static const Crypto c = [] {
        Crypto c;
        void* lib = dlopen(kCryptoLibrary, RTLD_NOW | RTLD_LOCAL);  // it stays loaded
        if (!lib) return c;
        c.pbkdf2 = reinterpret_cast<decltype(c.pbkdf2)>(dlsym(lib, "PKCS5_PBKDF2_HMAC"));
        c.sha256 = reinterpret_cast<decltype(c.sha256)>(dlsym(lib, "EVP_sha256"));
        c.randomBytes = reinterpret_cast<decltype(c.randomBytes)>(dlsym(lib, "RAND_bytes"));
        c.memcmp = reinterpret_cast<decltype(c.memcmp)>(dlsym(lib, "CRYPTO_memcmp"));
        return c;
    }();
    if (!c.pbkdf2 || !c.sha256 || !c.randomBytes || !c.memcmp)
        throw std::runtime_error(std::string("cannot load the crypto library ") + kCryptoLibrary);
    return c;
}

constexpr std::string_view kTag = "$Q1$";
constexpr int kIterations = 60000;
constexpr std::size_t kSaltBytes = 12;    // 16 base64 characters
constexpr std::size_t kDigestBytes = 21;  // 28 base64 characters
constexpr std::size_t kSaltChars = 16;
constexpr std::size_t kDigestChars = 28;
constexpr std::size_t kStoredChars = kTag.size() + kSaltChars + 1 + kDigestChars;

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Both lengths are multiples of 3, so no padding is ever needed.
std::string toBase64(const unsigned char* p, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i + 2 < n; i += 3) {
        const unsigned v = (unsigned(p[i]) << 16) | (unsigned(p[i + 1]) << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    return out;
}

bool fromBase64(std::string_view s, unsigned char* out, std::size_t n) {
    if (s.size() * 3 != n * 4) return false;
    std::size_t o = 0;
    for (std::size_t i = 0; i < s.size(); i += 4) {
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const auto pos = kAlphabet.find(s[i + k]);
            if (pos == std::string_view::npos) return false;
            v = (v << 6) | unsigned(pos);
        }
        out[o++] = (v >> 16) & 0xFF;
        out[o++] = (v >> 8) & 0xFF;
        out[o++] = v & 0xFF;
    }
    return true;
}

std::array<unsigned char, kDigestBytes> digest(std::string_view password, const unsigned char* salt) {
    std::array<unsigned char, kDigestBytes> out{};
    // OpenSSL wants a non-null pointer even for an empty password, which is a password like any other.
    const char* pass = password.empty() ? "" : password.data();
    const Crypto& c = crypto();
    if (c.pbkdf2(pass, int(password.size()), salt, int(kSaltBytes), kIterations, c.sha256(), int(out.size()),
                 out.data()) != 1)
        throw std::runtime_error("password digest failed");
    return out;
}

struct Parsed {
    std::array<unsigned char, kSaltBytes> salt{};
    std::array<unsigned char, kDigestBytes> digest{};
};

bool parse(std::string_view stored, Parsed& p) {
    if (stored.size() != kStoredChars || stored.substr(0, kTag.size()) != kTag) return false;
    const std::string_view rest = stored.substr(kTag.size());
    if (rest[kSaltChars] != '$') return false;
    return fromBase64(rest.substr(0, kSaltChars), p.salt.data(), p.salt.size()) &&
           fromBase64(rest.substr(kSaltChars + 1), p.digest.data(), p.digest.size());
}

}  // namespace

std::string makeStored(std::string_view password) {
    std::array<unsigned char, kSaltBytes> salt{};
    if (crypto().randomBytes(salt.data(), int(salt.size())) != 1) throw std::runtime_error("no random source");
    const auto d = digest(password, salt.data());
    std::string out(kTag);
    out += toBase64(salt.data(), salt.size());
    out += '$';
    out += toBase64(d.data(), d.size());
    return out;
}

bool isDigestForm(std::string_view stored) {
    Parsed p;
    return parse(stored, p);
}

bool matches(std::string_view entered, std::string_view stored) {
    Parsed p;
    if (parse(stored, p)) {
        const auto d = digest(entered, p.salt.data());
        return crypto().memcmp(d.data(), p.digest.data(), d.size()) == 0;
    }
    // A plain value: the length is not secret enough to hide, the content is compared in constant time.
    if (entered.size() != stored.size()) return false;
    return entered.empty() || crypto().memcmp(entered.data(), stored.data(), entered.size()) == 0;
}

}  // namespace qv::passwords
