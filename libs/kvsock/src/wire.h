#pragma once
// Byte-exact codecs of the datagram trailer, the frame bodies and the message header. Every integer on
// the wire is little-endian whatever the host is.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kvsock::wire {

inline void put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}
inline void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline std::uint32_t get32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline std::uint16_t get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Field by field over a buffer the caller has sized, so a codec lists its fields in wire order
// instead of their offsets. Reads inside one braced initialiser happen left to right.
class Writer {
public:
    explicit Writer(std::uint8_t* p) : p_(p) {}
    Writer& u32(std::uint32_t v) {
        put32(p_, v);
        p_ += 4;
        return *this;
    }
    Writer& u16(std::uint16_t v) {
        put16(p_, v);
        p_ += 2;
        return *this;
    }

private:
    std::uint8_t* p_;
};

class Reader {
public:
    explicit Reader(const std::uint8_t* p) : p_(p) {}
    std::uint32_t u32() {
        p_ += 4;
        return get32(p_ - 4);
    }
    std::uint16_t u16() {
        p_ += 2;
        return get16(p_ - 2);
    }

private:
    const std::uint8_t* p_;
};

constexpr std::size_t kTrailerSize = 16;
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kAnnounceBodySize = 32;
constexpr std::size_t kAcceptBodySize = 8;
constexpr std::uint32_t kSmallMessageLimit = 1448;  // payload + header, without NET_SEND_LARGE
constexpr std::uint32_t kDefaultMaxPayload = 1448;

enum FrameType : std::uint16_t {
    kAnnounce = 0x0A00,
    kAccept = 0x0B00,
    kFragment = 0x0A01,
    kAck = 0x0B01,
    kComplete = 0x0B02,
    kRelease = 0x0A02,
    kDatagram = 0x0A10,
};

enum MsgKind : std::uint32_t {
    kData = 16,
    kPing = 17,
    kPong = 18,
    kConnect = 32,
    kDisconnect = 33,
    kAcceptMsg = 34,
    kConfirm = 35,
    kEchoRequest = 48,
    kEchoReply = 49,
    kProbe = 64,
};

struct Trailer {
    std::uint32_t serial = 0;
    std::uint32_t id = 0;
    std::uint16_t n = 0;
    std::uint16_t type = 0;
    std::uint32_t c = 0;

    std::array<std::uint8_t, kTrailerSize> encode() const {
        std::array<std::uint8_t, kTrailerSize> b{};
        Writer(b.data()).u32(serial).u32(id).u16(n).u16(type).u32(c);
        return b;
    }
    // The trailer of a datagram: its last 16 bytes.
    static std::optional<Trailer> decode(const std::uint8_t* data, std::size_t len) {
        if (len < kTrailerSize) return std::nullopt;
        Reader r(data + len - kTrailerSize);
        return Trailer{r.u32(), r.u32(), r.u16(), r.u16(), r.u32()};
    }
    friend bool operator==(const Trailer&, const Trailer&) = default;
};

struct AnnounceBody {
    std::uint32_t timeout = 0;
    std::uint32_t totalSize = 0;
    std::uint32_t fragmentCount = 0;
    std::uint32_t headerSerial = 0;
    std::uint32_t headerNexus = 0;
    std::uint32_t echoId = 0;
    std::uint32_t echoRef = 0;
    std::uint32_t destId = 0;

    std::array<std::uint8_t, kAnnounceBodySize> encode() const {
        std::array<std::uint8_t, kAnnounceBodySize> b{};
        Writer(b.data())
            .u32(timeout)
            .u32(totalSize)
            .u32(fragmentCount)
            .u32(headerSerial)
            .u32(headerNexus)
            .u32(echoId)
            .u32(echoRef)
            .u32(destId);
        return b;
    }
    static AnnounceBody decode(const std::uint8_t* p) {
        Reader r(p);
        return {r.u32(), r.u32(), r.u32(), r.u32(), r.u32(), r.u32(), r.u32(), r.u32()};
    }
    friend bool operator==(const AnnounceBody&, const AnnounceBody&) = default;
};

struct AcceptBody {
    std::uint32_t id = 0;
    std::uint32_t serial = 0;
    std::array<std::uint8_t, kAcceptBodySize> encode() const {
        std::array<std::uint8_t, kAcceptBodySize> b{};
        Writer(b.data()).u32(id).u32(serial);
        return b;
    }
    static AcceptBody decode(const std::uint8_t* p) {
        Reader r(p);
        return {r.u32(), r.u32()};
    }
    friend bool operator==(const AcceptBody&, const AcceptBody&) = default;
};

struct MessageHeader {
    std::uint32_t serial = 0;
    std::uint32_t nexus = 0;
    std::uint32_t kind = 0;
    std::array<std::uint8_t, kHeaderSize> encode() const {
        std::array<std::uint8_t, kHeaderSize> b{};
        encodeTo(b.data());
        return b;
    }
    void encodeTo(std::uint8_t* p) const { Writer(p).u32(serial).u32(nexus).u32(kind); }
    // The header of a message: its last 12 bytes.
    static std::optional<MessageHeader> decode(const std::uint8_t* msg, std::size_t len) {
        if (len < kHeaderSize) return std::nullopt;
        Reader r(msg + len - kHeaderSize);
        return MessageHeader{r.u32(), r.u32(), r.u32()};
    }
    friend bool operator==(const MessageHeader&, const MessageHeader&) = default;
};

// The message lengths (payload + header) a kind must have; 0 means any.
constexpr std::size_t requiredLength(std::uint32_t kind) {
    switch (kind) {
    case kPing: return 20;
    case kPong: return 16;
    case kConnect: return 16;
    case kAcceptMsg: return 20;
    default: return 0;
    }
}

}  // namespace kvsock::wire
