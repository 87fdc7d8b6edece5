// The exported interface: validation of every handle and argument, then the engine. No fault escapes
// to the caller: each export turns it into its own failure form.
#include "core.h"

#include "win/lasterror.h"

#include <arpa/inet.h>

#include <cstring>
#include <thread>

using namespace kvsock;

namespace {

constexpr int WSAEISCONN_CODE = 10056;
constexpr int WSAEDISCON_CODE = 10101;
constexpr std::uint32_t kMaxUdpPayload = 65507;

std::uint32_t kindOf(const GUID& g) {
    if (std::memcmp(&g, &NET_MODE_CLIENT, sizeof g) == 0) return NET_KIND_CLIENT;
    if (std::memcmp(&g, &NET_MODE_SERVER, sizeof g) == 0) return NET_KIND_SERVER;
    if (std::memcmp(&g, &NET_MODE_SERVER_IOCP, sizeof g) == 0) return NET_KIND_SERVER_IOCP;
    return 0;
}

NetHandle failHandle(int code) {
    SetLastError(DWORD(code));
    return 0;
}

std::shared_ptr<Instance> findInstance(NetHandle h) { return h ? Registry::get().findAs<Instance>(h) : nullptr; }

std::shared_ptr<Core> coreOf(Instance& inst) {
    std::lock_guard lk(inst.m);
    return inst.core;
}

template <class T>
std::shared_ptr<Core> ownerOf(const std::shared_ptr<T>& obj) {
    return obj ? obj->core.lock() : nullptr;
}

std::uint32_t bufferCount(const Instance& inst) {
    if (inst.kind == NET_KIND_SERVER_IOCP) return 2 * std::max(1u, std::thread::hardware_concurrency()) + 2;
    if (inst.recvBuffers) return inst.recvBuffers;
    return inst.kind == NET_KIND_CLIENT ? 4 : 16;
}

// Makes and starts a core for the instance; the caller holds inst.m. 0 or the failing step's code.
int startCore(Instance& inst, NetHandle handle, std::uint16_t port, std::uint32_t maxAccepted,
              std::uint32_t idleTimeout, bool running) {
    CoreConfig cfg;
    cfg.instance = handle;
    cfg.callback = inst.callback;
    cfg.userData = inst.userData;
    cfg.kind = inst.kind;
    cfg.maxPayload = inst.maxPayload;
    cfg.useWindow = inst.useWindow != 0;
    auto core = std::make_shared<Core>(cfg, makeRuntime());
    StartOptions opt;
    opt.port = port;
    opt.recvBuffers = bufferCount(inst);
    opt.bufferSize = inst.maxPayload + 16;
    opt.pool = inst.kind == NET_KIND_SERVER_IOCP;
    int r = core->start(opt, maxAccepted, idleTimeout, running);
    if (r != 0) {
        core->beginClose();  // never ran: no callback
        return r;
    }
    inst.core = core;
    return 0;
}

// The instance's core; a client instance starts one on first use, bound to *localPort (any port when
// null). Null with err set when there is none and none may be started.
std::shared_ptr<Core> coreOrStart(Instance& inst, NetHandle handle, const std::uint16_t* localPort, bool running,
                                  int& err) {
    std::lock_guard lk(inst.m);
    if (!inst.core) {
        if (inst.kind != NET_KIND_CLIENT) {
            err = NET_ERR_NOT_STARTED;
            return nullptr;
        }
        if ((err = startCore(inst, handle, localPort ? *localPort : 0, 0, 0, running))) return nullptr;
    }
    return inst.core;
}

// The enumerations answer -1 with the reason as the last error.
int failCount(int code) {
    SetLastError(DWORD(code));
    return -1;
}

// The running core of an instance, for the enumerations: null with the last error set when there is none.
std::shared_ptr<Core> coreToEnumerate(NetHandle instance) {
    auto inst = findInstance(instance);
    if (!inst) {
        failCount(NET_ERR_BAD_HANDLE);
        return nullptr;
    }
    auto core = coreOf(*inst);
    if (!core) failCount(NET_ERR_EXCEPTION);
    return core;
}

// Runs op(core, object) for a live echo or group handle, whose owning core is still there.
template <class T, class Op>
int withOwner(NetHandle h, Op op) {
    try {
        auto obj = Registry::get().findAs<T>(h);
        auto core = ownerOf(obj);
        if (!core) return NET_ERR_BAD_HANDLE;
        return op(*core, obj);
    } catch (...) {
        return NET_ERR_EXCEPTION;
    }
}

// The core owning a nexus or group: the handles that carry user data.
std::shared_ptr<Core> ownerOfTagged(const std::shared_ptr<Object>& obj) {
    if (auto n = std::dynamic_pointer_cast<Nexus>(obj)) return n->core.lock();
    if (auto g = std::dynamic_pointer_cast<Group>(obj)) return g->core.lock();
    return nullptr;
}

bool parseDotted(const char* text, std::uint32_t& ip) {
    char buf[16];
    std::size_t n = strnlen(text, sizeof buf);
    if (n == sizeof buf) return false;
    std::memcpy(buf, text, n);
    buf[n] = 0;
    in_addr a{};
    if (inet_pton(AF_INET, buf, &a) != 1) return false;
    ip = a.s_addr;
    return true;
}

}  // namespace

extern "C" {

NetHandle kv_NET_CreateInstance(GUID mode, NetCallback callback, uint32_t userData, const NetConfig* config) {
    try {
        if (!callback) return failHandle(NET_ERR_BAD_ARGUMENT);
        std::uint32_t kind = kindOf(mode);
        if (!kind) return failHandle(NET_ERR_BAD_HANDLE);
        auto inst = std::make_shared<Instance>(kind);
        inst->callback = callback;
        inst->userData = userData;
        inst->maxPayload = 1448;
        if (config) {
            std::uint32_t mp = config->maxPayload ? config->maxPayload : 1448;
            // Below 32 bytes the connection messages no longer fit one fragment; above a UDP
            // datagram's payload a fragment can never be sent.
            if (mp >= 0xFFFF || mp < 32 || mp + 16 > kMaxUdpPayload) return failHandle(NET_ERR_BAD_ARGUMENT);
            if (config->recvBuffers > 128 || (config->recvBuffers > 64 && kind != NET_KIND_SERVER_IOCP))
                return failHandle(NET_ERR_BAD_ARGUMENT);
            inst->maxPayload = mp;
            inst->useWindow = config->useWindow;
            inst->recvBuffers = config->recvBuffers;
        }
        return Registry::get().add(inst);
    } catch (...) {
        return failHandle(NET_ERR_EXCEPTION);
    }
}

int kv_NET_CloseSocket(NetHandle instance) {
    try {
        auto inst = findInstance(instance);
        if (!inst) return NET_ERR_BAD_HANDLE;
        std::shared_ptr<Core> core;
        {
            std::lock_guard lk(inst->m);
            core = std::move(inst->core);
            inst->core.reset();
        }
        if (!core) {
            try {
                inst->callback(instance, NET_EV_CLOSED, nullptr, inst->userData);
            } catch (...) {
            }
            return WSAEDISCON_CODE;
        }
        core->beginClose();
        return 0;
    } catch (...) {
        return NET_ERR_EXCEPTION;
    }
}

int kv_NET_Release(NetHandle instance) {
    try {
        int r = kv_NET_CloseSocket(instance);
        if (r == 0 || r == WSAEDISCON_CODE) Registry::get().remove(instance);
        return r;
    } catch (...) {
        return NET_ERR_EXCEPTION;
    }
}

int kv_NET_Listen(NetHandle instance, uint32_t port, uint32_t maxAccepted, uint32_t idleTimeoutMs) {
    try {
        auto inst = findInstance(instance);
        if (!inst || inst->kind == NET_KIND_CLIENT) return NET_ERR_BAD_HANDLE;
        std::lock_guard lk(inst->m);
        if (inst->core) return WSAEISCONN_CODE;
        // An idle time-out of 0 would drop every connection at the next tick: refused.
        if (idleTimeoutMs == 0) return NET_ERR_BAD_ARGUMENT;
        return startCore(*inst, instance, std::uint16_t(port & 0xFFFF), maxAccepted, idleTimeoutMs, true);
    } catch (...) {
        return NET_ERR_EXCEPTION;
    }
}

NetHandle kv_NET_Connect(NetHandle instance, const char* host, uint32_t port, uint16_t* localPort, uint32_t timeoutMs,
                         uint32_t userData) {
    try {
        auto inst = findInstance(instance);
        if (!inst) return failHandle(NET_ERR_BAD_HANDLE);
        // A connect time-out of 0 would fail the attempt at the next tick: refused.
        if (!host || timeoutMs == 0) return failHandle(NET_ERR_BAD_ARGUMENT);
        int err = 0;
        auto core = coreOrStart(*inst, instance, localPort, false, err);
        if (!core) return failHandle(err);
        NetHandle n = core->connect(host, std::uint16_t(port & 0xFFFF), timeoutMs, userData, err);
        if (!n) return failHandle(err);
        return n;
    } catch (...) {
        return failHandle(NET_ERR_EXCEPTION);
    }
}

int kv_NET_Disconnect(NetHandle instance, NetHandle target) {
    try {
        auto inst = findInstance(instance);
        if (!inst) return NET_ERR_BAD_HANDLE;
        auto core = coreOf(*inst);
        if (!core) {
            if (target == NET_TARGET_ALL || target == NET_TARGET_ALL_ACCEPTED || target == NET_TARGET_ALL_OUTGOING)
                return 0;
            return NET_ERR_BAD_ARGUMENT;
        }
        return core->disconnect(target);
    } catch (...) {
        return NET_ERR_EXCEPTION;
    }
}

int kv_NET_SendTo(NetHandle instance, NetHandle target, const NetBuffer* buffers, uint32_t count, uint32_t userValue,
                  uint32_t flags, uint32_t timeoutMs, int* outSize) {
    try {
        if (outSize) *outSize = 0;
        auto inst = findInstance(instance);
        if (!inst) return NET_ERR_BAD_HANDLE;
        auto core = coreOf(*inst);
        if (!core) return NET_ERR_BAD_ARGUMENT;
        if (count && !buffers) return NET_ERR_EXCEPTION;
        return core->sendTo(target, buffers, count, userValue, flags, timeoutMs, outSize);
    } catch (...) {
        return NET_ERR_EXCEPTION;
    }
}

int kv_NET_Probe(NetHandle instance, uint16_t* localPort, const NetAddress* addresses, uint32_t addressCount,
                 const NetBuffer* buffers, uint32_t count, uint32_t flags, int* outSize) {
    try {
        if (outSize) *outSize = 0;
        auto obj = instance ? Registry::get().find(instance) : nullptr;
        if (!obj) return NET_ERR_BAD_HANDLE;
        auto inst = std::dynamic_pointer_cast<Instance>(obj);
        if (!inst) return NET_ERR_WRONG_MODE;
        if ((addressCount && !addresses) || (count && !buffers)) return NET_ERR_EXCEPTION;
        std::vector<SockAddr> to;
        for (std::uint32_t i = 0; i < addressCount; ++i) {
            SockAddr a;
            if (!parseDotted(addresses[i].ip, a.ip))
                return NET_ERR_BAD_ARGUMENT;  // names are not resolved, and nothing goes to a bad address
            a.port = std::uint16_t(addresses[i].port & 0xFFFF);
            to.push_back(a);
        }
        int err = 0;
        auto core = coreOrStart(*inst, instance, localPort, true, err);
        if (!core) return err;
        return core->probe(to, buffers, count, flags, outSize);
    } catch (...) {
        return NET_ERR_EXCEPTION;
    }
}

int kv_NET_Echo(NetHandle echo, const NetBuffer* buffers, uint32_t count, uint32_t flags, uint32_t timeoutMs,
                int* outSize) {
    if (outSize) *outSize = 0;
    return withOwner<Echo>(echo, [&](Core& core, const std::shared_ptr<Echo>& e) {
        if (count && !buffers) return NET_ERR_EXCEPTION;
        return core.echo(e, buffers, count, flags, timeoutMs, outSize);
    });
}

NetHandle kv_NET_DuplicateEcho(NetHandle echo) {
    try {
        auto e = Registry::get().findAs<Echo>(echo);
        auto core = ownerOf(e);
        if (!core) return failHandle(NET_ERR_BAD_HANDLE);
        if (int r = core->duplicateEcho(e)) return failHandle(r);
        return echo;
    } catch (...) {
        return failHandle(NET_ERR_EXCEPTION);
    }
}

int kv_NET_DeleteEcho(NetHandle echo) {
    return withOwner<Echo>(echo, [](Core& core, const std::shared_ptr<Echo>& e) { return core.deleteEcho(e); });
}

NetHandle kv_NET_CreateGroup(NetHandle instance, uint32_t userData) {
    try {
        auto inst = findInstance(instance);
        if (!inst) return failHandle(NET_ERR_BAD_HANDLE);
        auto core = coreOf(*inst);
        if (!core) return failHandle(NET_ERR_NOT_STARTED);
        return core->createGroup(userData);
    } catch (...) {
        return failHandle(NET_ERR_EXCEPTION);
    }
}

int kv_NET_DeleteGroup(NetHandle group) {
    return withOwner<Group>(group, [](Core& core, const std::shared_ptr<Group>& g) { return core.deleteGroup(g); });
}

int kv_NET_AddToGroup(NetHandle group, NetHandle target) {
    return withOwner<Group>(
        group, [&](Core& core, const std::shared_ptr<Group>& g) { return core.changeGroup(g, target, true); });
}

int kv_NET_RemoveFromGroup(NetHandle group, NetHandle target) {
    return withOwner<Group>(
        group, [&](Core& core, const std::shared_ptr<Group>& g) { return core.changeGroup(g, target, false); });
}

int kv_NET_EnumGroup(NetHandle instance, uint32_t param, NetEnumFn fn) {
    try {
        auto core = coreToEnumerate(instance);
        if (!core) return -1;
        return core->enumGroups(param, fn);
    } catch (...) {
        return failCount(NET_ERR_EXCEPTION);
    }
}

int kv_NET_EnumNexus(NetHandle instance, NetHandle target, uint32_t param, NetEnumFn fn) {
    try {
        auto core = coreToEnumerate(instance);
        if (!core) return -1;
        int err = 0;
        int n = core->enumNexus(target, param, fn, err);
        if (n < 0) SetLastError(DWORD(err));
        return n;
    } catch (...) {
        return failCount(NET_ERR_EXCEPTION);
    }
}

int kv_NET_GetRemoteInfo(NetHandle handle, RemoteInfo* out) {
    try {
        auto obj = handle ? Registry::get().find(handle) : nullptr;
        if (!obj) return NET_ERR_BAD_HANDLE;
        if (auto inst = std::dynamic_pointer_cast<Instance>(obj)) {
            if (!out) return NET_ERR_EXCEPTION;
            std::memset(out, 0, sizeof *out);
            auto core = coreOf(*inst);
            if (!core) {
                out->socket = 0xFFFFFFFFu;
                return 0;
            }
            SockAddr local = core->runtime().localAddress();
            in_addr a{};
            a.s_addr = local.ip;
            inet_ntop(AF_INET, &a, out->ip, sizeof out->ip);
            out->port = local.port;
            out->socket = core->runtime().socketValue();
            return 0;
        }
        auto n = std::dynamic_pointer_cast<Nexus>(obj);
        auto core = ownerOf(n);
        if (!core) return NET_ERR_BAD_HANDLE;
        if (!out) return NET_ERR_EXCEPTION;
        core->remoteInfo(n, out);
        return 0;
    } catch (...) {
        return NET_ERR_EXCEPTION;
    }
}

uint32_t kv_NET_GetUserData(NetHandle handle) {
    try {
        auto obj = handle ? Registry::get().find(handle) : nullptr;
        auto core = ownerOfTagged(obj);
        if (!core) return failHandle(NET_ERR_BAD_HANDLE);
        return core->userData(obj);
    } catch (...) {
        return failHandle(NET_ERR_EXCEPTION);
    }
}

int kv_NET_SetUserData(NetHandle handle, uint32_t value) {
    try {
        auto obj = handle ? Registry::get().find(handle) : nullptr;
        auto core = ownerOfTagged(obj);
        if (!core) return NET_ERR_BAD_HANDLE;
        core->setUserData(obj, value);
        return 0;
    } catch (...) {
        return NET_ERR_EXCEPTION;
    }
}

}  // extern "C"
