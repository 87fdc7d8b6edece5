#pragma once
// kvSock: connections, reliable fragmented messages, datagrams, echoes, groups and probes over one UDP
// socket per instance. Handles are opaque 32-bit values checked on every call; records that carry
// pointers keep pointer-sized fields. Events arrive on the library's own threads.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define KV_NET_API __attribute__((visibility("default")))

typedef uint32_t NetHandle;

#ifndef QV_GUID_DEFINED
#define QV_GUID_DEFINED
typedef struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
#endif

static const GUID NET_MODE_CLIENT = {0x95F336E9, 0xF8D6, 0x46DF, {0x8E, 0xA7, 0x89, 0xCE, 0x18, 0x25, 0xAF, 0x73}};
static const GUID NET_MODE_SERVER = {0x3EF10C60, 0x94E3, 0x42A6, {0xA1, 0x9D, 0xDC, 0x3A, 0x81, 0xBD, 0x2F, 0xC5}};
static const GUID NET_MODE_SERVER_IOCP = {0x2A5533F6, 0x7B55, 0x422F, {0xB6, 0xB3, 0x96, 0x9E, 0xDE, 0xC5, 0x2C, 0x88}};

enum {
    NET_KIND_CLIENT = 1077,
    NET_KIND_SERVER = 1078,
    NET_KIND_SERVER_IOCP = 1079,
    NET_KIND_GROUP = 16,
    NET_KIND_ECHO = 24,
    NET_KIND_ACCEPTED = 48,
    NET_KIND_OUTGOING = 56,
};

#define NET_ERR_EXCEPTION ((int)0x90240000u)
#define NET_ERR_BAD_HANDLE ((int)0x90240001u)
#define NET_ERR_WRONG_MODE ((int)0x90240002u)
#define NET_ERR_BAD_ARGUMENT ((int)0x90240003u)
#define NET_ERR_NOT_STARTED ((int)0x90240004u)

#define NET_TARGET_ALL ((NetHandle)0)
#define NET_TARGET_ALL_ACCEPTED ((NetHandle)0xFFFFFFFFu)
#define NET_TARGET_ALL_OUTGOING ((NetHandle)0xFFFFFFFEu)

enum {
    NET_SEND_ECHO = 1,
    NET_SEND_LARGE = 2,
    NET_SEND_UNRELIABLE = 4,
    NET_SEND_NOCOPY = 8,
};

enum {
    NET_EV_ACCEPT_QUERY = 1,
    NET_EV_PEER_JOINED = 2,
    NET_EV_DISCONNECTED = 3,
    NET_EV_RECEIVED = 4,
    NET_EV_CONNECTING = 5,
    NET_EV_CONNECTED = 6,
    NET_EV_PROBE = 7,
    NET_EV_CLOSED = 8,
    NET_EV_SEND_DONE = 256,
    NET_EV_ECHO_REPLY = 257,
    NET_EV_HOST_NOT_FOUND = 0xF000,
    NET_EV_CONNECT_FAILED = 0xF001,
    NET_EV_RECV_REARM_FAILED = 0xF003,
    NET_EV_HANDLER_EXCEPTION = 0xFFFE,
    NET_EV_RECV_ERROR = 0xFFFF,
};

typedef struct NetConfig {
    uint32_t maxPayload;
    uint32_t useWindow;
    uint32_t recvBuffers;
} NetConfig;

typedef struct NetBuffer {
    uint32_t length;
    const void* data;
} NetBuffer;

typedef struct NetAddress {
    char ip[16];
    uint32_t port;
} NetAddress;

typedef struct RemoteInfo {
    char ip[16];
    uint32_t port;
    uint32_t socket;
    uint32_t userData;
    uint32_t roundTripMs;
} RemoteInfo;

typedef struct NetReceived {
    NetHandle nexus;
    const void* data;
    uint32_t length;
    NetHandle echo;
} NetReceived;

typedef struct NetConnecting {
    char ip[16];
    uint32_t port;
    NetHandle nexus;
} NetConnecting;

typedef struct NetProbeInfo {
    uint32_t reserved;
    const void* data;
    uint32_t length;
    const NetAddress* from;
} NetProbeInfo;

typedef struct NetSendDone {
    uint32_t userValue;
    uint32_t reason;
} NetSendDone;

typedef struct NetEchoReply {
    NetHandle nexus;
    const void* data;
    uint32_t length;
    uint32_t userValue;
} NetEchoReply;

typedef struct NetException {
    uint32_t code;
    const void* address;
} NetException;

// For codes 2, 3, 6, 0xF000 and 0xF001 param is the nexus handle itself; for 0xF003 and 0xFFFF the
// error code itself.
typedef int (*NetCallback)(NetHandle instance, uint32_t code, void* param, uint32_t userData);
typedef int (*NetEnumFn)(NetHandle handle, uint32_t param);

KV_NET_API NetHandle kv_NET_CreateInstance(GUID mode, NetCallback callback, uint32_t userData, const NetConfig* config);
KV_NET_API int kv_NET_Release(NetHandle instance);
KV_NET_API int kv_NET_CloseSocket(NetHandle instance);
KV_NET_API int kv_NET_Listen(NetHandle instance, uint32_t port, uint32_t maxAccepted, uint32_t idleTimeoutMs);
KV_NET_API NetHandle kv_NET_Connect(NetHandle instance, const char* host, uint32_t port, uint16_t* localPort,
                                    uint32_t timeoutMs, uint32_t userData);
KV_NET_API int kv_NET_Disconnect(NetHandle instance, NetHandle target);
KV_NET_API int kv_NET_SendTo(NetHandle instance, NetHandle target, const NetBuffer* buffers, uint32_t count,
                             uint32_t userValue, uint32_t flags, uint32_t timeoutMs, int* outSize);
KV_NET_API int kv_NET_Probe(NetHandle instance, uint16_t* localPort, const NetAddress* addresses, uint32_t addressCount,
                            const NetBuffer* buffers, uint32_t count, uint32_t flags, int* outSize);
KV_NET_API int kv_NET_Echo(NetHandle echo, const NetBuffer* buffers, uint32_t count, uint32_t flags, uint32_t timeoutMs,
                           int* outSize);
KV_NET_API NetHandle kv_NET_DuplicateEcho(NetHandle echo);
KV_NET_API int kv_NET_DeleteEcho(NetHandle echo);
KV_NET_API NetHandle kv_NET_CreateGroup(NetHandle instance, uint32_t userData);
KV_NET_API int kv_NET_DeleteGroup(NetHandle group);
KV_NET_API int kv_NET_AddToGroup(NetHandle group, NetHandle target);
KV_NET_API int kv_NET_RemoveFromGroup(NetHandle group, NetHandle target);
KV_NET_API int kv_NET_EnumGroup(NetHandle instance, uint32_t param, NetEnumFn fn);
KV_NET_API int kv_NET_EnumNexus(NetHandle instance, NetHandle target, uint32_t param, NetEnumFn fn);
KV_NET_API int kv_NET_GetRemoteInfo(NetHandle handle, RemoteInfo* out);
KV_NET_API uint32_t kv_NET_GetUserData(NetHandle handle);
KV_NET_API int kv_NET_SetUserData(NetHandle handle, uint32_t value);

#ifdef __cplusplus
}
#endif
