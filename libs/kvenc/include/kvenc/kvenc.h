#pragma once
// kvEnc: MD5 digests as 32 lower-case hexadecimal digits and a NUL.
// `out` must hold at least 33 bytes; bytes 0 to 32 are cleared before the digits are written and
// nothing past byte 32 is touched. Both functions always return 0 and keep no state between calls.
#include <cstdint>

extern "C" {

// Digest of the bytes of `text` before its first NUL, taken as they are. A null text is empty input.
__attribute__((visibility("default"))) std::int32_t kv_RFC_EncodeStr(const char* text, char* out);

// Digest of the contents of the regular file named by `path` (GB2312 bytes). A path that is missing,
// unreadable or not a regular file gives the digest of empty input.
__attribute__((visibility("default"))) std::int32_t kv_RFC_EncodeFile(const char* path, char* out);
}
