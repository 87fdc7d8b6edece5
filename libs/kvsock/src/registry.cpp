#include "registry.h"

#include <chrono>
#include <new>

namespace kvsock {

Registry& Registry::get() {
    // Never destroyed: threads that end during process exit may still look handles up. It lives in the
    // library's own storage, so an unloaded library leaves nothing behind once clear() ran.
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* r = [] {
        auto* reg = new (storage) Registry;
        reg->next_ = std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()) & 0x00FFFFFFu;
        return reg;
    }();
    return *r;
}

NetHandle Registry::add(const std::shared_ptr<Object>& obj) {
    std::lock_guard lk(m_);
    for (;;) {
        NetHandle h = ++next_;
        if (h == 0 || h >= 0xFFFFFFFEu || live_.count(h)) continue;
        obj->handle = h;
        live_.emplace(h, obj);
        return h;
    }
}

void Registry::remove(NetHandle h) {
    std::shared_ptr<Object> dying;
    {
        std::lock_guard lk(m_);
        auto it = live_.find(h);
        if (it == live_.end()) return;
        dying = std::move(it->second);
        live_.erase(it);
    }
}

void Registry::clear() {
    std::unordered_map<NetHandle, std::shared_ptr<Object>> dying;  // goes after the lock: records may look up
    std::lock_guard lk(m_);
    dying.swap(live_);
}

std::shared_ptr<Object> Registry::find(NetHandle h) {
    std::lock_guard lk(m_);
    auto it = live_.find(h);
    return it == live_.end() ? nullptr : it->second;
}

}  // namespace kvsock
