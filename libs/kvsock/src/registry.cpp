#include "registry.h"

#include "entropy.h"

#include <new>

namespace kvsock {

Registry& Registry::get() {
    // Never destroyed: threads that end during process exit may still look handles up. It lives in the
    // library's own storage, so an unloaded library leaves nothing behind once clear() ran.
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* r = new (storage) Registry;
    return *r;
}

NetHandle Registry::add(const std::shared_ptr<Object>& obj) {
    std::lock_guard lk(m_);
    for (;;) {
        const NetHandle h = systemRandom32();
        if (!usableId(h) || live_.count(h) || resting_.count(h)) continue;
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
        if (restingOrder_.size() < kResting) {
            restingOrder_.push_back(h);
        } else {
            resting_.erase(restingOrder_[restingNext_]);
            restingOrder_[restingNext_] = h;
            restingNext_ = (restingNext_ + 1) % kResting;
        }
        resting_.insert(h);
    }
}

void Registry::clear() {
    std::unordered_map<NetHandle, std::shared_ptr<Object>> dying;  // goes after the lock: records may look up
    std::lock_guard lk(m_);
    dying.swap(live_);
    std::vector<NetHandle>().swap(restingOrder_);  // empty containers hold no memory
    restingNext_ = 0;
    std::unordered_set<NetHandle>().swap(resting_);
}

std::shared_ptr<Object> Registry::find(NetHandle h) {
    std::lock_guard lk(m_);
    auto it = live_.find(h);
    return it == live_.end() ? nullptr : it->second;
}

}  // namespace kvsock
