#pragma once
// GB2312 bytes <-> UTF-8. The system's C interfaces and wires carry GB2312; everything inside the
// program is UTF-8 (QString in Qt code). Byte limits always count GB2312 bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace qv::text {

// Characters GB2312 cannot hold become '?'; `ok` (when given) says whether every character fitted.
std::string utf8ToGb2312(std::string_view utf8, bool* ok = nullptr);

// Bytes that are not valid GB2312 become U+FFFD; never fails.
std::string gb2312ToUtf8(std::string_view gb);

// True when every character of `utf8` has a GB2312 encoding.
bool encodableInGb2312(std::string_view utf8);

// The longest prefix of `gb` of at most `maxBytes` bytes that does not split a two-byte character.
std::string_view truncateGb2312(std::string_view gb, std::size_t maxBytes);

}  // namespace qv::text
