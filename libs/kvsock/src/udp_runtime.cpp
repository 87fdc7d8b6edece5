// The real runtime: one non-blocking UDP socket per instance, a timer thread, and either a receive
// thread (epoll on the socket and an eventfd stop event) or the process-wide worker pool, whose
// threads share one epoll instance among every instance of that mode.
#include "core.h"
#include "entropy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <new>
#include <set>
#include <sched.h>
#include <thread>

namespace kvsock {

// Unlisted nonzero values are offset by 10000, so an errno of 5 gives 10005; 0 stays 0.
int wsaFromErrno(int e) {
    switch (e) {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    case EAGAIN: return 10035;
    case EINPROGRESS: return 10036;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case EOPNOTSUPP: return 10045;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    case ENOMEM: return 8;  // ERROR_NOT_ENOUGH_MEMORY
    default: return e ? 10000 + e : 0;
    }
}

// One Limits for the whole process, made on first use; a test that lowers a value changes it for
// every instance.
Limits& limits() {
    static Limits l;
    return l;
}

namespace {

std::mutex& resolverMutex() {
    static std::mutex m;
    return m;
}
// The slots below outlive every thread of the library (never destroyed, in the library's own storage);
// the teardown empties them.
Resolver& resolverSlot() {
    // Placement new into static storage: no destructor runs at exit, so a late thread still finds
    // a valid object.
    alignas(Resolver) static unsigned char storage[sizeof(Resolver)];
    static auto* r = new (storage) Resolver;
    return *r;
}
std::mutex& factoryMutex() {
    static std::mutex m;
    return m;
}
RuntimeFactory& factorySlot() {
    alignas(RuntimeFactory) static unsigned char storage[sizeof(RuntimeFactory)];
    static auto* f = new (storage) RuntimeFactory;
    return *f;
}

// Dotted text is parsed without any lookup; otherwise getaddrinfo, restricted to IPv4 datagram
// results, and only the first address is kept. The address stays in network order, as SockAddr
// stores it.
std::optional<std::uint32_t> systemResolve(const std::string& host) {
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) == 1) return a.s_addr;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res) return std::nullopt;
    std::uint32_t ip = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    return ip;
}

class UdpRuntime;

// Every timer thread of the library, from start until it has left the library's code. Never
// destroyed (timer threads still use it while the process exits); empty after the teardown.
struct TimerThreads {
    std::mutex m;
    std::condition_variable cv;
    std::set<UdpRuntime*> live;      // runtimes whose timer runs (removed by their destructor)
    std::size_t running = 0;         // timer threads not yet past their last use of an instance
    std::vector<std::thread> ended;  // timer threads that destroyed their own runtime, to be joined
    bool closed = false;             // the library is going away: nothing starts any more
};

// Same never-destroyed storage as the slots above; m guards every field, and cv is signalled
// whenever running drops.
TimerThreads& timerThreads() {
    alignas(TimerThreads) static unsigned char storage[sizeof(TimerThreads)];
    static auto* t = new (storage) TimerThreads;
    return *t;
}

// Set once by the teardown and read through quiet().
std::atomic<bool> quietFlag{false};
// Set on every receive, timer, pool and handshake thread, so start and the teardown can tell when
// they run on a thread they would otherwise wait for.
thread_local bool onLibraryThread = false;

void joinAll(std::vector<std::thread>& list) {
    for (auto& t : list)
        if (t.joinable()) t.join();
}

// Made by the first start, so it is torn down before anything the application made earlier (at exit,
// or when the library is unloaded): it stops every instance without further callbacks and waits until
// no thread of the library runs its code any more.
struct Teardown {
    // Called from every start, but the static is constructed only on the first call, and does so
    // thread-safely.
    static void arm() { static Teardown t; }
    ~Teardown();
};

// Reads every datagram waiting on `fd`. Truncated datagrams are reported and dropped, never parsed.
std::size_t drain(int fd, Core* core, std::vector<std::uint8_t>& buf, bool reportErrors) {
    // Counts every datagram read, truncated or discarded ones too, so the receive loop's spin
    // window also grows for traffic it does not parse.
    std::size_t got = 0;
    for (;;) {
        sockaddr_in from{};
        iovec iov{buf.data(), buf.size()};
        msghdr mh{};
        mh.msg_name = &from;
        mh.msg_namelen = sizeof from;
        mh.msg_iov = &iov;
        mh.msg_iovlen = 1;
        // MSG_DONTWAIT keeps each read non-blocking; the loop ends on EAGAIN, which an
        // edge-triggered pool registration relies on, since nothing left unread would be reported
        // again.
        ssize_t r = recvmsg(fd, &mh, MSG_DONTWAIT);
        if (r < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return got;
            if (errno == EINTR) continue;
            if (reportErrors && core->state() != 2) core->reportReceiveError(std::uint32_t(wsaFromErrno(errno)), false);
            // A closed or invalid descriptor ends the drain; any other error moves on to the next
            // datagram.
            if (errno == EBADF || errno == ENOTSOCK) return got;
            continue;
        }
        ++got;
        if (mh.msg_flags & MSG_TRUNC) {
            if (reportErrors && core->state() != 2) core->reportReceiveError(10040, false);  // WSAEMSGSIZE
            continue;
        }
        // Outside state 1, datagrams are still read, so the queue empties, but then dropped.
        if (core->state() != 1) continue;
        // The port is converted to host order, the address kept in network order, matching
        // SockAddr.
        if (r >= 16) core->onDatagram(buf.data(), std::size_t(r), SockAddr{from.sin_addr.s_addr, ntohs(from.sin_port)});
    }
}

// The process-wide worker pool.
struct PoolMember {
    int fd;
    Core* core;
    std::uint32_t bufferSize;
    // Workers currently draining this member; detach waits for zero, so after it returns no worker
    // uses fd or core.
    std::atomic<int> inFlight{0};
};

class Pool {
public:
    // The first attach makes the pool: an epoll instance, a wake eventfd registered under id 0,
    // and the workers. Members get ids counting up from 1, so 0 never names a member. Returns 0
    // with err set on failure, undoing its own registration.
    static std::uint64_t attach(int fd, Core* core, std::uint32_t bufferSize, int& err) {
        std::lock_guard lk(mutex());
        Pool*& p = instance();
        if (!p) {
            auto np = std::make_unique<Pool>();
            np->ep_ = epoll_create1(EPOLL_CLOEXEC);
            np->wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            // Returning drops np, whose destructor closes whichever descriptor was opened.
            if (np->ep_ < 0 || np->wake_ < 0) {
                err = wsaFromErrno(errno);
                return 0;
            }
            epoll_event ev{};
            // The wake eventfd is level-triggered and never read, so one write stays visible and
            // wakes every worker, each returning when it sees id 0.
            ev.events = EPOLLIN;
            ev.data.u64 = 0;
            epoll_ctl(np->ep_, EPOLL_CTL_ADD, np->wake_, &ev);
            // Four hardware threads give 10 workers; if the count is unknown (0), it is treated as
            // 1 and gives 4.
            unsigned n = 2 * std::max(1u, std::thread::hardware_concurrency()) + 2;
            try {
                for (unsigned i = 0; i < n; ++i) np->workers_.emplace_back([raw = np.get()] { raw->work(); });
            } catch (const std::system_error& e) {
                // Threads already started are woken and joined before np and its descriptors go.
                np->stopWorkers();
                err = e.code().value() ? e.code().value() : 8;
                return 0;
            }
            p = np.release();
        }
        auto m = std::make_shared<PoolMember>();
        m->fd = fd;
        m->core = core;
        m->bufferSize = bufferSize;
        std::uint64_t id;
        {
            std::lock_guard lk2(p->m_);
            id = ++p->nextId_;
            p->members_.emplace(id, m);
        }
        // Counted before epoll_ctl, so detachLocked's decrement balances it on failure; the last
        // member to leave takes the pool down.
        ++p->refs_;
        epoll_event ev{};
        // Edge-triggered: a member is reported once per new arrival, which suffices because drain
        // reads until the socket is empty.
        ev.events = EPOLLIN | EPOLLET;
        ev.data.u64 = id;
        if (epoll_ctl(p->ep_, EPOLL_CTL_ADD, fd, &ev) != 0) {
            err = wsaFromErrno(errno);
            detachLocked(id);
            return 0;
        }
        return id;
    }

    static void detach(std::uint64_t id) {
        std::lock_guard lk(mutex());
        detachLocked(id);
    }

    // For tests: the number of running workers (0 when there is no pool).
    static std::size_t workerCount() {
        std::lock_guard lk(mutex());
        return instance() ? instance()->workers_.size() : 0;
    }

    ~Pool() {
        if (ep_ >= 0) close(ep_);
        if (wake_ >= 0) close(wake_);
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static Pool*& instance() {
        static Pool* p = nullptr;
        return p;
    }

    // The caller holds mutex(). The member leaves members_ first, so no worker picks it up again,
    // then epoll, then this waits for in-flight drains. Waiting with mutex() held cannot block
    // workers, which only take m_.
    static void detachLocked(std::uint64_t id) {
        Pool* p = instance();
        std::shared_ptr<PoolMember> m;
        {
            std::lock_guard lk(p->m_);
            auto it = p->members_.find(id);
            if (it != p->members_.end()) {
                m = it->second;
                p->members_.erase(it);
            }
        }
        if (m) {
            epoll_ctl(p->ep_, EPOLL_CTL_DEL, m->fd, nullptr);
            while (m->inFlight.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (--p->refs_ == 0) {
            p->stopWorkers();
            delete p;
            instance() = nullptr;
        }
    }

    void stopWorkers() {
        std::uint64_t one = 1;
        if (wake_ >= 0) (void)!write(wake_, &one, sizeof one);
        for (auto& t : workers_)
            if (t.joinable()) t.join();
    }

    // Each worker keeps its own buffer, grown to the largest bufferSize it has met. The member is
    // looked up and inFlight raised under the same m_, so detach cannot erase it between the two
    // and miss a running drain.
    void work() {
        onLibraryThread = true;
        std::vector<std::uint8_t> buf;
        epoll_event evs[16];
        for (;;) {
            int n = epoll_wait(ep_, evs, 16, -1);
            // A failed wait (an interrupted one, say) is simply retried.
            if (n < 0) continue;
            for (int i = 0; i < n; ++i) {
                if (evs[i].data.u64 == 0) return;
                std::shared_ptr<PoolMember> m;
                {
                    std::lock_guard lk(m_);
                    auto it = members_.find(evs[i].data.u64);
                    if (it == members_.end()) continue;
                    m = it->second;
                    ++m->inFlight;
                }
                if (buf.size() < m->bufferSize) buf.resize(m->bufferSize);
                try {
                    // Pool workers do not report receive errors; an exception leaves this member
                    // and the worker carries on.
                    drain(m->fd, m->core, buf, false);
                } catch (...) {
                }
                --m->inFlight;
            }
        }
    }

    int ep_ = -1;
    int wake_ = -1;
    std::vector<std::thread> workers_;
    std::mutex m_;
    std::unordered_map<std::uint64_t, std::shared_ptr<PoolMember>> members_;
    std::uint64_t nextId_ = 0;
    int refs_ = 0;
};

// How long the receive thread keeps polling after the last datagram before it sleeps in epoll
// again.
constexpr auto kSpin = std::chrono::microseconds(50);

class UdpRuntime : public Runtime {
public:
    // Threads are joined before the descriptors they use are closed: timer, receive thread and
    // handshakes, then the pool detach waits for in-flight drains, and only then are the
    // descriptors closed. Leaving live first keeps the teardown from stopping a runtime being
    // destroyed.
    ~UdpRuntime() override {
        {
            auto& tt = timerThreads();
            std::lock_guard lk(tt.m);
            tt.live.erase(this);
            // The timer thread ending its own runtime cannot join itself: it is joined later, by
            // the next start or at the latest when the library goes away.
            if (timerThread_.joinable() && timerThread_.get_id() == std::this_thread::get_id())
                tt.ended.push_back(std::move(timerThread_));
        }
        if (timerThread_.joinable()) timerThread_.join();
        if (recvThread_.joinable()) recvThread_.join();
        waitSpawned();
        if (poolId_) Pool::detach(poolId_);
        if (ep_ >= 0) close(ep_);
        if (fd_ >= 0) close(fd_);
        if (stop_ >= 0) close(stop_);
    }

    // The steady clock: deadlines and resend periods do not jump when the wall clock is set.
    std::uint64_t nowMs() override {
        return std::uint64_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }

    // Gathers the pieces into one datagram with sendmsg; up to 64 pieces use the stack. With no
    // socket or an unresolved address nothing is sent, and MSG_NOSIGNAL keeps a failing send from
    // raising a signal.
    void send(const SockAddr& to, const Piece* pieces, std::size_t count) override {
        if (fd_ < 0 || !to.resolved()) return;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(to.port);
        sa.sin_addr.s_addr = to.ip;
        iovec iov[64];
        std::vector<iovec> big;
        iovec* v = iov;
        if (count > 64) {
            big.resize(count);
            v = big.data();
        }
        for (std::size_t i = 0; i < count; ++i) v[i] = {const_cast<void*>(pieces[i].data), pieces[i].len};
        msghdr mh{};
        mh.msg_name = &sa;
        mh.msg_namelen = sizeof sa;
        mh.msg_iov = v;
        mh.msg_iovlen = count;
        // A failed send is made good by the resend rule (or lost, for datagrams).
        (void)sendmsg(fd_, &mh, MSG_NOSIGNAL);
    }

    std::optional<std::uint32_t> resolve(const std::string& host) override { return resolveHost(host); }

    // Joins finished handshake threads first, so the list does not grow with dead threads. Each
    // thread marks itself done after fn returns. Returns false if the thread or its bookkeeping
    // cannot be created.
    bool spawn(std::function<void()> fn) override {
        try {
            std::lock_guard lk(hsMutex_);
            for (auto it = handshakes_.begin(); it != handshakes_.end();) {
                if (it->second->load()) {
                    it->first.join();
                    it = handshakes_.erase(it);
                } else {
                    ++it;
                }
            }
            auto done = std::make_shared<std::atomic<bool>>(false);
            handshakes_.emplace_back(std::thread([fn = std::move(fn), done] {
                                         onLibraryThread = true;
                                         fn();
                                         *done = true;
                                     }),
                                     done);
            return true;
        } catch (...) {
            return false;
        }
    }

    // Joins outside the lock and repeats until an empty list is taken, so handshakes spawned while
    // others were being joined are waited for too.
    void waitSpawned() override {
        for (;;) {
            std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> list;
            {
                std::lock_guard lk(hsMutex_);
                list.swap(handshakes_);
            }
            if (list.empty()) return;
            for (auto& [t, d] : list)
                if (t.joinable()) t.join();
        }
    }

    // Asks for a receive buffer of recvBuffers times bufferSize, but at least 1 MiB; 64 buffers of
    // 1416 bytes give 90624 bytes, so 1048576 is asked for. A refused setsockopt is ignored. Binds
    // every local interface; port 0 lets the system choose. On failure what was opened is closed
    // by the destructor.
    int open(const StartOptions& opt) override {
        opt_ = opt;
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
        if (fd_ < 0) return wsaFromErrno(errno);
        int size = int(std::max<std::uint64_t>(std::uint64_t(opt.recvBuffers) * opt.bufferSize, 1u << 20));
        setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(opt.port);
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) return wsaFromErrno(errno);
        stop_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stop_ < 0) return wsaFromErrno(errno);
        return 0;
    }

    // Joins timer threads left by runtimes that destroyed themselves, then starts receiving
    // through the pool or its own thread, then the timer thread, which owns the only reference to
    // core passed in here. Codes from thread creation are returned as they are, or 8 if zero.
    int start(std::shared_ptr<Core> core) override {
        Core* raw = core.get();
        Teardown::arm();
        auto& tt = timerThreads();
        {
            std::vector<std::thread> old;
            {
                std::lock_guard lk(tt.m);
                if (tt.closed) return 10058;  // WSAESHUTDOWN
                if (!onLibraryThread)         // a callback never waits for another instance's thread
                    old.swap(tt.ended);
            }
            // Joined outside tt.m, since an ending timer thread still takes tt.m.
            joinAll(old);
        }
        try {
            if (opt_.pool) {
                int err = 0;
                poolId_ = Pool::attach(fd_, raw, opt_.bufferSize, err);
                if (!poolId_) return err ? err : 8;
            } else {
                ep_ = epoll_create1(EPOLL_CLOEXEC);
                if (ep_ < 0) return wsaFromErrno(errno);
                epoll_event ev{};
                ev.events = EPOLLIN;
                // The socket is registered under 1 and the stop eventfd under 0; receiveLoop
                // returns when it sees 0.
                ev.data.u32 = 1;
                epoll_ctl(ep_, EPOLL_CTL_ADD, fd_, &ev);
                ev.data.u32 = 0;
                epoll_ctl(ep_, EPOLL_CTL_ADD, stop_, &ev);
                recvThread_ = std::thread([this, raw] { receiveLoop(raw); });
            }
            std::lock_guard lk(tt.m);
            // Checked again because the teardown may have begun while the receiver was being set
            // up.
            if (tt.closed) {
                stop();
                if (recvThread_.joinable()) recvThread_.join();
                return 10058;
            }
            timerThread_ = std::thread(&UdpRuntime::timerLoop, std::move(core), this);
            tt.live.insert(this);
            ++tt.running;
        } catch (const std::system_error& e) {
            stop();
            if (recvThread_.joinable()) recvThread_.join();
            return e.code().value() ? e.code().value() : 8;
        }
        return 0;
    }

    // stopping_ ends the receive spin at once; the eventfd is never read, so it stays readable and
    // wakes both the receive thread's epoll and every later poll of the timer. In pool mode this
    // does not detach; closeSocket does.
    void stop() override {
        stopping_ = true;
        std::uint64_t one = 1;
        if (stop_ >= 0) (void)!write(stop_, &one, sizeof one);
    }

    // The receive thread has already been told to stop, so the join ends. The pool detach returns
    // only after no worker is draining this socket, and then the descriptor is closed.
    void closeSocket() override {
        if (recvThread_.joinable()) recvThread_.join();
        if (poolId_) {
            Pool::detach(poolId_);
            poolId_ = 0;
        }
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

    SockAddr localAddress() override {
        sockaddr_in sa{};
        socklen_t len = sizeof sa;
        // A failure gives {0, 0}, whose ip 0 counts as resolved, unlike a default SockAddr.
        if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return SockAddr{0, 0};
        return SockAddr{sa.sin_addr.s_addr, ntohs(sa.sin_port)};
    }

    std::uint32_t socketValue() override { return fd_ < 0 ? 0xFFFFFFFFu : std::uint32_t(fd_); }

    std::uint32_t random32() override { return systemRandom32(); }

private:
    // Sleeps in epoll; on readiness drains again and again, yielding between empty attempts, until
    // kSpin passes with nothing read. Datagrams every 20 µs keep it awake; a gap longer than 50 µs
    // sends it back to epoll. Registration is level-triggered, so data arriving after the last
    // drain wakes it again.
    void receiveLoop(Core* core) {
        onLibraryThread = true;
        std::vector<std::uint8_t> buf(opt_.bufferSize);
        epoll_event evs[2];
        for (;;) {
            int n = epoll_wait(ep_, evs, 2, -1);
            if (n < 0) continue;  // a failed wait is retried
            for (int i = 0; i < n; ++i) {
                if (evs[i].data.u32 == 0) return;
                try {
                    // The reliable transfer is a chain of answers (ANNOUNCE, ACCEPT, FRAGMENT, ACK...):
                    // the next datagram usually comes within microseconds, so keep reading a moment
                    // before going back to sleep.
                    auto until = std::chrono::steady_clock::now() + kSpin;
                    while (!stopping_) {
                        if (drain(fd_, core, buf, true))
                            until = std::chrono::steady_clock::now() + kSpin;
                        else if (std::chrono::steady_clock::now() >= until)
                            break;
                        else
                            sched_yield();
                    }
                } catch (...) {
                }
            }
        }
    }

    // Ticks every 200 ms, waiting in poll on the stop eventfd between ticks. After a stop it
    // destroys the core, drops its reference and only then reports itself no longer running, so
    // the teardown's wait also covers destroy.
    static void timerLoop(std::shared_ptr<Core> core, UdpRuntime* self) {
        onLibraryThread = true;
        using clock = std::chrono::steady_clock;
        auto next = clock::now() + std::chrono::milliseconds(200);
        for (;;) {
            // A deadline already passed gives a negative wait, clamped to 0 so poll only checks
            // the stop event.
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - clock::now()).count();
            pollfd p{self->stop_, POLLIN, 0};
            int r = poll(&p, 1, int(std::max<long long>(0, wait)));
            if (r > 0 && (p.revents & POLLIN)) break;
            if (clock::now() >= next) {
                core->tick();
                next += std::chrono::milliseconds(200);
                // A tick that overran is not caught up in a burst: if next was 1000 ms and the
                // tick ends at 1450, next becomes 1200, which has passed, so it is reset to 1650.
                if (next < clock::now()) next = clock::now() + std::chrono::milliseconds(200);
            }
        }
        core->destroy();
        core.reset();  // may destroy `self`; nothing below touches it
        auto& tt = timerThreads();
        {
            std::lock_guard lk(tt.m);
            --tt.running;
        }
        tt.cv.notify_all();
    }

    friend struct Teardown;

    StartOptions opt_;
    int fd_ = -1;
    int ep_ = -1;
    int stop_ = -1;
    std::uint64_t poolId_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread recvThread_;
    std::thread timerThread_;
    std::mutex hsMutex_;
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> handshakes_;
};

// Marks the library quiet and closed, stops every live runtime, waits until every timer has run
// destroy, then joins the ended threads and the timers of runtimes never released outside the
// lock. Only then are the registry and the test hooks emptied. On a library thread it returns
// right after marking closed.
Teardown::~Teardown() {
    quietFlag = true;
    auto& tt = timerThreads();
    std::vector<std::thread> list;
    {
        std::unique_lock lk(tt.m);
        tt.closed = true;
        // Called back from one of the library's own threads: that thread cannot wait for itself.
        if (onLibraryThread) return;
        for (UdpRuntime* r : tt.live) r->stop();
        // The wait releases tt.m, which each ending timer needs to decrement running.
        tt.cv.wait(lk, [&] { return tt.running == 0; });
        list.swap(tt.ended);
        // Instances the application never released keep their runtime: their timers ended all the same.
        for (UdpRuntime* r : tt.live)
            if (r->timerThread_.joinable()) list.push_back(std::move(r->timerThread_));
    }
    joinAll(list);
    // Nothing of the library runs any more: what it still holds goes now (instances never released too).
    Registry::get().clear();
    {
        std::lock_guard lk(resolverMutex());
        resolverSlot() = nullptr;
    }
    std::lock_guard lk(factoryMutex());
    factorySlot() = nullptr;
}

}  // namespace

bool quiet() { return quietFlag.load(); }

std::size_t poolWorkerCount() { return Pool::workerCount(); }

void setResolver(Resolver r) {
    std::lock_guard lk(resolverMutex());
    resolverSlot() = std::move(r);
}

// The resolver is copied under the lock and called outside it, so a slow lookup does not block
// setResolver, and a resolver may call setResolver itself.
std::optional<std::uint32_t> resolveHost(const std::string& host) {
    Resolver r;
    {
        std::lock_guard lk(resolverMutex());
        r = resolverSlot();
    }
    return r ? r(host) : systemResolve(host);
}

void setRuntimeFactory(RuntimeFactory factory) {
    std::lock_guard lk(factoryMutex());
    factorySlot() = std::move(factory);
}

std::unique_ptr<Runtime> makeUdpRuntime() { return std::make_unique<UdpRuntime>(); }

// Same pattern as resolveHost: the factory is copied under the lock and called after it is
// released.
std::unique_ptr<Runtime> makeRuntime() {
    RuntimeFactory f;
    {
        std::lock_guard lk(factoryMutex());
        f = factorySlot();
    }
    return f ? f() : makeUdpRuntime();
}

}  // namespace kvsock
