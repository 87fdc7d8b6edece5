#pragma once
// What the engine needs from the world: a clock, a socket to send on, a name resolver and threads.
// The real runtime uses a UDP socket and std::thread; tests put the engine in a simulated network
// with virtual time.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kvsock {

class Core;

// An IPv4 socket address: the address in network byte order, the port in host order.
struct SockAddr {
    std::uint32_t ip = 0xFFFFFFFFu;
    std::uint16_t port = 0;
    bool resolved() const { return ip != 0xFFFFFFFFu; }
    friend bool operator==(const SockAddr&, const SockAddr&) = default;
};

struct Piece {
    const void* data;
    std::size_t len;
};

struct StartOptions {
    std::uint16_t port = 0;
    std::uint32_t recvBuffers = 0;  // already the mode's count
    std::uint32_t bufferSize = 0;   // maxPayload + 16
    bool pool = false;              // the process-wide worker pool
};

class Runtime {
public:
    virtual ~Runtime() = default;

    virtual std::uint64_t nowMs() = 0;
    virtual void send(const SockAddr& to, const Piece* pieces, std::size_t count) = 0;
    virtual std::optional<std::uint32_t> resolve(const std::string& host) = 0;
    // A handshake: its own thread in the real runtime. The runtime counts running ones.
    virtual bool spawn(std::function<void()> fn) = 0;
    virtual void waitSpawned() = 0;

    // Binds the socket; 0 or a Winsock/system code.
    virtual int open(const StartOptions& opt) = 0;
    // Starts the timer and receive side for `core` (the runtime keeps it alive until it is destroyed).
    virtual int start(std::shared_ptr<Core> core) = 0;
    // Stops receiving and wakes the timer, which then runs Core::destroy and ends.
    virtual void stop() = 0;
    // From Core::destroy: closes the socket and waits until no receive is in progress.
    virtual void closeSocket() = 0;
    virtual SockAddr localAddress() = 0;
    virtual std::uint32_t socketValue() = 0;
    // 32 random bits for the numbers a peer echoes (wire ids, first serials): the system's entropy in
    // the real runtime, a seeded sequence in tests.
    virtual std::uint32_t random32() = 0;
};

using RuntimeFactory = std::function<std::unique_ptr<Runtime>()>;
// Tests replace the real runtime; nullptr restores it.
void setRuntimeFactory(RuntimeFactory factory);
std::unique_ptr<Runtime> makeRuntime();
std::unique_ptr<Runtime> makeUdpRuntime();

// Host names to IPv4 addresses (network order). Tests install their own so that no lookup leaves the
// machine; nullptr restores the system's resolver (dotted text first, then getaddrinfo, IPv4 only).
using Resolver = std::function<std::optional<std::uint32_t>(const std::string&)>;
void setResolver(Resolver r);
std::optional<std::uint32_t> resolveHost(const std::string& host);

// Receiver limits (receivers never trust an announced size or time-out). Senders refuse messages above
// maxMessage, since no receiver would take them. Tests may lower them.
struct Limits {
    std::uint32_t maxMessage = 4u << 20;      // one announced message
    std::uint64_t receiveBudget = 16u << 20;  // buffers of all reassemblies of one instance
    std::size_t maxReassemblies = 65536;      // records of one instance
    std::uint64_t sourceBudget = 8u << 20;    // buffers of the reassemblies from one source host
    std::size_t sourceRecords = 4096;         // records from one source host (all its ports)
    std::uint64_t stallMs = 2000;             // no progress for this long (4 resend periods): may give way
    std::uint64_t idleMs = 60000;             // a record lives no longer than this after its last progress
    std::uint32_t maxPendingAccepted = 64;    // accepted connections not yet confirmed
    std::uint32_t sourcePendingAccepted = 4;  // of those, from one source host
};
Limits& limits();

// True once the library is being unloaded (or the process exits): no callback is made any more.
bool quiet();

// For tests: running workers of the process-wide pool.
std::size_t poolWorkerCount();

// errno to the Winsock code of the same meaning.
int wsaFromErrno(int e);

}  // namespace kvsock
