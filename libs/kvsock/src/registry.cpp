#include "registry.h"

#include <chrono>

namespace kvsock {

Registry& Registry::get() {
    // Never destroyed: threads that end during process exit may still look handles up.
    static Registry* r = [] {
        auto* reg = new Registry;
        reg->next_ = std::uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()) & 0x00FFFFFFu;
        return reg;
    }();
    return *r;
}

NetHandle Registry::add(const std::shared_ptr<Object>& obj) {
    std::lock_guard lk(m_);
    for (;;) {
        NetHandle h = ++next_;
        if (h == 0 || h >= 0xFFFFFFFEu || live_.count(h))
            continue;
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
        if (it == live_.end())
            return;
        dying = std::move(it->second);
        live_.erase(it);
    }
}

std::shared_ptr<Object> Registry::find(NetHandle h) {
    std::lock_guard lk(m_);
    auto it = live_.find(h);
    return it == live_.end() ? nullptr : it->second;
}

}  // namespace kvsock
