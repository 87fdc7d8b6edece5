#pragma once
// The one rule for stored passwords (TUser.UserPassword), used by every dialog that checks one.
//
// Stored form: "$Q1$" + base64(12-byte random salt) + "$" + base64(21-byte PBKDF2-HMAC-SHA256 digest),
// 49 characters, fitting the 50-character column. The "Q1" tag fixes the algorithm and iteration count,
// so a later version can change them without breaking stored values.
//
// Any other stored value is a plain password left by an older database: it matches when it equals the
// entered text, and the caller replaces it with the digest form at that sign-in.
#include <string>
#include <string_view>

namespace qv::passwords {

// Digest form of `password` (UTF-8) with a fresh random salt. Throws std::runtime_error when the
// crypto library fails (no random source).
std::string makeStored(std::string_view password);

// True when `stored` has the digest form (otherwise it is a plain value).
bool isDigestForm(std::string_view stored);

// True when the entered password matches the stored value (digest or plain), compared in constant time.
bool matches(std::string_view entered, std::string_view stored);

// True when a successful match against `stored` should be followed by storing makeStored(entered).
inline bool needsUpgrade(std::string_view stored) { return !isDigestForm(stored); }

}  // namespace qv::passwords
