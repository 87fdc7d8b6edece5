#pragma once
// The engine of a started instance: the transfer engine (sender and receiver tables), the nexus
// tables and handshake, echoes, groups and the event queue. It knows the world only through its
// Runtime, so the same code runs on a UDP socket and in a simulated network.
//
// Locks, outermost first: delivery, receiver table, nexus tables, then sender table, echo table, echo
// requests, event queue (the echo and echo-request locks may hold the sender and queue locks). A
// reassembled message is delivered under the delivery lock alone, one at a time, so a callback that
// blocks holds up neither the timer nor the reassembly of other messages. The delivery and nexus locks
// are recursive: callbacks run under the first, enumeration callbacks under the second, and both may
// call back into the library.
#include "kvsock/kvsock.h"
#include "reassembly.h"
#include "registry.h"
#include "runtime.h"
#include "wire.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace kvsock {

class Core;

struct Instance : Object {
    using Object::Object;
    NetCallback callback = nullptr;
    std::uint32_t userData = 0;
    std::uint32_t maxPayload = 0;
    std::uint32_t useWindow = 0;
    std::uint32_t recvBuffers = 0;
    std::mutex m;  // guards core
    std::shared_ptr<Core> core;
};

struct Nexus : Object {
    using Object::Object;
    std::weak_ptr<Core> core;
    const Core* owner = nullptr;
    // Under the owner's nexus lock.
    std::uint32_t userData = 0;
    SockAddr peer;
    std::uint32_t serial = 0;
    std::uint32_t peerId = 0;
    std::uint32_t rtt = 0;
    std::uint64_t lastHeard = 0;
    int state = 0;  // 0 pending, 1 connected, 2 closed
    std::uint32_t timeout = 0;
    bool inTables = false;
    bool handshakeActive = false;
    int inFlight = 0;  // direct callbacks of this nexus now running
    bool outgoing() const { return kind == NET_KIND_OUTGOING; }
};

struct Group : Object {
    using Object::Object;
    std::weak_ptr<Core> core;
    const Core* owner = nullptr;
    std::uint32_t userData = 0;
    std::set<NetHandle> members;
};

struct Echo : Object {
    using Object::Object;
    std::weak_ptr<Core> core;
    const Core* owner = nullptr;
    bool kept = false;
    std::uint32_t echoId = 0;
    std::uint32_t echoRef = 0;
    NetHandle nexus = 0;
    SockAddr peer;
    std::uint32_t headerSerial = 0;
    std::uint32_t headerNexus = 0;
};

struct DestSpec {
    SockAddr addr;
    std::uint32_t headerSerial = 0;
    std::uint32_t headerNexus = 0;
};

struct CoreConfig {
    NetHandle instance = 0;
    NetCallback callback = nullptr;
    std::uint32_t userData = 0;
    std::uint32_t kind = NET_KIND_CLIENT;
    std::uint32_t maxPayload = wire::kDefaultMaxPayload;
    bool useWindow = false;
};

class Core : public std::enable_shared_from_this<Core> {
public:
    Core(const CoreConfig& cfg, std::unique_ptr<Runtime> rt);
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // Start: socket and threads, then the tables; state becomes 1 (or stays 0 for a client that
    // waits for its first connect). 0 or a code.
    int start(const StartOptions& opt, std::uint32_t maxAccepted, std::uint32_t idleTimeout, bool running);
    Runtime& runtime() { return *rt_; }
    bool isServer() const { return cfg_.kind != NET_KIND_CLIENT; }
    int state() const { return state_.load(); }
    std::uint32_t maxPayload() const { return cfg_.maxPayload; }

    // Driven by the runtime.
    void onDatagram(const std::uint8_t* data, std::size_t len, const SockAddr& src);
    void tick();
    void reportReceiveError(std::uint32_t code, bool rearm);
    void beginClose();  // the calling thread's part of the shutdown
    void destroy();     // the timer's part

    // Exports.
    NetHandle connect(const std::string& host, std::uint16_t port, std::uint32_t timeoutMs, std::uint32_t userData,
                      int& err);
    int disconnect(NetHandle target);
    int sendTo(NetHandle target, const NetBuffer* bufs, std::uint32_t count, std::uint32_t userValue,
               std::uint32_t flags, std::uint32_t timeoutMs, int* outSize);
    int probe(const std::vector<SockAddr>& to, const NetBuffer* bufs, std::uint32_t count, std::uint32_t flags,
              int* outSize);
    int echo(const std::shared_ptr<Echo>& e, const NetBuffer* bufs, std::uint32_t count, std::uint32_t flags,
             std::uint32_t timeoutMs, int* outSize);
    int duplicateEcho(const std::shared_ptr<Echo>& e);
    int deleteEcho(const std::shared_ptr<Echo>& e);
    NetHandle createGroup(std::uint32_t userData);
    int deleteGroup(const std::shared_ptr<Group>& g);
    int changeGroup(const std::shared_ptr<Group>& g, NetHandle target, bool add);
    int enumGroups(std::uint32_t param, NetEnumFn fn);
    int enumNexus(NetHandle target, std::uint32_t param, NetEnumFn fn, int& err);
    void remoteInfo(const std::shared_ptr<Nexus>& n, RemoteInfo* out);
    std::uint32_t userData(const std::shared_ptr<Object>& h);
    void setUserData(const std::shared_ptr<Object>& h, std::uint32_t v);

    // For tests: counts of live table entries.
    struct Stats {
        std::size_t outgoingMessages, destinations, reassemblies, echoes, echoRequests;
        std::uint64_t reassemblyBytes;
    };
    Stats stats();

private:
    struct OutMsg;
    struct Dest;
    struct EchoRequest;
    struct QueuedEvent {
        std::uint32_t code;  // 0: a send result
        std::shared_ptr<Nexus> nexus;
        std::uint32_t userValue = 0;
        std::uint32_t reason = 0;
    };

    // Transfer engine.
    int buildMessage(OutMsg& m, const Piece* pieces, std::size_t n, std::uint32_t kind, std::uint32_t flags);
    int sendReliable(const std::vector<DestSpec>& dests, const NetBuffer* bufs, std::uint32_t count, std::uint32_t kind,
                     std::uint32_t flags, std::uint32_t timeout, std::uint32_t echoId, std::uint32_t echoRef,
                     int* outSize);
    int sendUnreliable(const std::vector<DestSpec>& dests, const Piece* pieces, std::size_t n, std::uint32_t kind,
                       int* outSize);
    void sendDisconnectTo(const SockAddr& to, std::uint32_t serial, std::uint32_t nexusId);
    void sendFragment(const Dest& d);
    void sendAnnounce(const Dest& d);
    void sendTrailerOnly(const SockAddr& to, const wire::Trailer& t);
    void transferTick(std::uint64_t now);
    void onAnnounce(const std::uint8_t* data, std::size_t len, const wire::Trailer& t, const SockAddr& src);
    void onFragment(const std::uint8_t* data, std::size_t len, const wire::Trailer& t, const SockAddr& src);
    void onRelease(const wire::Trailer& t, const SockAddr& src);
    void onAcceptFrame(const std::uint8_t* data, std::size_t len, const wire::Trailer& t, const SockAddr& src);
    void onAckOrComplete(const wire::Trailer& t, const SockAddr& src);

    // Connections.
    // `reliable`: the message was reassembled, so its source answered an ACCEPT it could not guess.
    void dispatch(const std::uint8_t* msg, std::size_t len, const SockAddr& src, std::uint32_t echoId,
                  std::uint32_t echoRef, bool reliable);
    std::shared_ptr<Nexus> checkHeader(const wire::MessageHeader& h, const SockAddr& src);
    void acceptConnection(const std::uint8_t* msg, std::size_t len, const SockAddr& src);
    // Room among the pending places for a request from `host`, made by closing another if need be;
    // false: refuse it. Nexus lock held.
    bool makePendingRoom(std::uint32_t host);
    void onAcceptMessage(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg);
    void onConfirm(const std::shared_ptr<Nexus>& n);
    void onPing(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg);
    void onPong(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg);
    void deliverReceived(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg, std::size_t len, bool isEcho,
                         std::uint32_t echoId, std::uint32_t echoRef);
    void onEchoReply(const std::shared_ptr<Nexus>& n, const std::uint8_t* msg, std::size_t len, std::uint32_t echoId,
                     std::uint32_t echoRef);
    void onProbe(const std::uint8_t* msg, std::size_t len, const SockAddr& src);
    // The messages a nexus takes the same way in either direction; any other kind is dropped.
    void dispatchToNexus(const std::shared_ptr<Nexus>& n, std::uint32_t kind, const std::uint8_t* msg, std::size_t len,
                         std::uint32_t echoId, std::uint32_t echoRef);
    void handshake(std::shared_ptr<Nexus> n, std::string host);
    void closeNexus(const std::shared_ptr<Nexus>& n, bool sendDisconnect);  // nexus lock held
    void sweeps(std::uint64_t now);
    std::vector<std::shared_ptr<Nexus>> resolveTarget(NetHandle target, int& err);  // nexus lock held
    std::uint32_t nextSerial();
    static DestSpec destOf(const Nexus& n) { return {n.peer, n.serial, n.peerId}; }
    // A wire id of a table: random, so that a sender that sees only its own cannot tell the next.
    template <class Live>
    std::uint32_t drawWireId(const Live& live) {
        return drawId([this] { return rt_->random32(); }, live);
    }
    bool beginNexusCallback(const std::shared_ptr<Nexus>& n);  // takes the nexus lock
    void endNexusCallback(const std::shared_ptr<Nexus>& n);
    // Raises a nexus event inside begin/endNexusCallback; a faulting callback is reported, not thrown.
    void raiseForNexus(const std::shared_ptr<Nexus>& n, std::uint32_t code, void* param);

    // Echoes.
    void finishEchoRequest(std::uint32_t ref, std::uint32_t reason);  // echo-request lock held
    void dropNexusFromEchoes(NetHandle n);                            // nexus lock held

    // Events.
    void queueNexusEvent(const std::shared_ptr<Nexus>& n, std::uint32_t code);
    void queueSendDone(std::uint32_t userValue, std::uint32_t reason);
    // Raises the queued events in order. A connection's end waits while a callback of it still runs:
    // with `wait` this call waits for it; otherwise that event stays queued for the next tick while
    // the others go on, so the timer never waits for the application.
    void deliverQueue(bool wait);
    int raise(std::uint32_t code, void* param);
    int raiseDirect(std::uint32_t code, void* param);
    void reportFault();

    CoreConfig cfg_;
    std::unique_ptr<Runtime> rt_;
    std::atomic<int> state_{0};
    std::atomic<bool> forgotten_{false};
    std::atomic<bool> started_{false};
    std::uint32_t acceptLimit_ = 0;
    std::uint32_t idleTimeout_ = 0;
    void* window_ = nullptr;  // HWND of window delivery

    std::recursive_mutex deliveryLock_;
    std::mutex recvLock_;
    ReassemblyTable reasm_;
    std::uint32_t recvSerial_;  // counts up from a random first value

    std::recursive_mutex nexusLock_;
    std::condition_variable_any nexusIdle_;
    std::map<NetHandle, std::shared_ptr<Nexus>> accepted_;
    std::set<NetHandle> connected_;
    std::map<NetHandle, std::shared_ptr<Nexus>> outgoing_;
    std::map<NetHandle, std::shared_ptr<Group>> groups_;
    std::uint32_t connSerial_;
    std::vector<std::shared_ptr<Nexus>> pending_;  // accepted, not confirmed yet; oldest first

    std::mutex senderLock_;
    std::multimap<std::uint64_t, std::shared_ptr<OutMsg>> outMsgs_;
    std::unordered_map<std::uint32_t, Dest> dests_;

    std::mutex echoLock_;
    std::set<NetHandle> echoes_;

    std::mutex echoReqLock_;
    std::unordered_map<std::uint32_t, std::unique_ptr<EchoRequest>> echoReqs_;
    std::uint32_t echoIdCounter_;

    std::mutex queueLock_;
    std::vector<QueuedEvent> queue_;
};

}  // namespace kvsock
