#pragma once
// What the benchmarks of a window's frames need to draw their references as the window draws.
#include <QBackingStore>
#include <QImage>
#include <QWidget>

namespace qvbench {

// The pixel format of a window's backing store, which its paints write: a reference pass drawn into
// an image of this format does the same blending work.
inline QImage::Format windowFormat(QWidget& w) {
    const auto* store = w.backingStore() ? dynamic_cast<QImage*>(w.backingStore()->paintDevice()) : nullptr;
    return store ? store->format() : QImage::Format_RGB32;
}

}  // namespace qvbench
