#pragma once
// A fake's scripted answers: each call takes the next one, or `otherwise` once the script has run out.
#include <deque>
#include <utility>

namespace qvtest {

template <class T, class U>
T next(std::deque<T>& script, U&& otherwise) {
    if (script.empty()) return T(std::forward<U>(otherwise));
    T v = std::move(script.front());
    script.pop_front();
    return v;
}

}  // namespace qvtest
