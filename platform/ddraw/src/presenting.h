#pragma once
#include "ddraw/ddraw.h"

#include <mutex>

// Which surface a primary shows without a copy. The links change on the thread that draws, but a
// window paints them too, so they change under one lock.
struct Presenting {
    struct Shown {
        IDirectDrawSurface7* src = nullptr;
        RECT at{}, from{};
    };
    // Out of line: a static inside an inline function would keep the library from ever unloading.
    static std::mutex& mutex();
    // Unlinks what the primary shows; the primary's reference to it passes to the caller.
    static Shown take(IDirectDrawSurface7* primary) {
        std::lock_guard lk(mutex());
        Shown s{primary->presented_, primary->presentedAt_, primary->presentedFrom_};
        if (s.src) {
            s.src->presentedOn_ = nullptr;
            s.src->presenting_ = false;
        }
        primary->presented_ = nullptr;
        primary->presenting_ = false;
        return s;
    }
    static void link(IDirectDrawSurface7* primary, const Shown& s) {
        std::lock_guard lk(mutex());
        s.src->AddRef();
        s.src->presentedOn_ = primary;
        primary->presented_ = s.src;
        primary->presentedAt_ = s.at;
        primary->presentedFrom_ = s.from;
        s.src->presenting_ = true;
        primary->presenting_ = true;
    }
    static IDirectDrawSurface7* shownOn(const IDirectDrawSurface7* src) {
        std::lock_guard lk(mutex());
        return src->presentedOn_;
    }
    // What a primary shows, with a reference for the caller to release.
    static Shown peek(IDirectDrawSurface7* primary) {
        std::lock_guard lk(mutex());
        Shown s{primary->presented_, primary->presentedAt_, primary->presentedFrom_};
        if (s.src) s.src->AddRef();
        return s;
    }
    static HRESULT present(IDirectDrawSurface7* primary, const RECT& dst, IDirectDrawSurface7* src);
    // Copies what the primary shows into its pixels, where the present put it.
    static void copyIn(IDirectDrawSurface7* primary, Shown s) {
        IDirectDrawClipper* keep = primary->clipper_;
        primary->clipper_ = nullptr;
        primary->Blt(&s.at, s.src, &s.from, DDBLT_WAIT, nullptr);
        primary->clipper_ = keep;
    }
};
