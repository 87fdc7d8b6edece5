// libFuzzer target for the decoders that read outside input: Windows bitmap files, JPEG files and
// run-length images. The first byte chooses the decoder, the rest is its input.
#include "internal.h"

#include <QGuiApplication>

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "kv2d_fuzz";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
    return 0;
}

namespace {

void bitmap(const std::uint8_t* data, std::size_t size) {
    if (HBITMAP b = qv::win::decodeBitmapFile(data, size)) DeleteObject(b);
}

void jpeg(const std::uint8_t* data, std::size_t size) {
    HRESULT error = 0;
    if (HDC dc = kv2d::decodeJpeg(data, size, &error)) {
        HGDIOBJ b = GetCurrentObject(dc, OBJ_BITMAP);
        DeleteDC(dc);
        DeleteObject(b);
    }
}

// Two bytes of size, then runs of three bytes: a signed count, a pixel, and the index of the next
// run (255: none), so lists may end early, skip about or loop.
void rle(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return;
    RleImage image{1 + data[0] % 48, 1 + data[1] % 48, nullptr};
    data += 2;
    size -= 2;
    std::vector<RleRun> runs(size / 3);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::uint8_t* r = data + 3 * i;
        runs[i].count = static_cast<std::int8_t>(r[0]);
        runs[i].pixel = r[1] * 0x010101u;
        runs[i].next = r[2] == 255 ? nullptr : &runs[r[2] % runs.size()];
    }
    image.first = runs.empty() ? nullptr : &runs[0];
    if (!kv2d::validRle(&image)) return;
    std::vector<std::uint32_t> pixels(std::size_t(image.width) * std::size_t(image.height));
    kv2d::decodeRleInto(&image, reinterpret_cast<std::uint8_t*>(pixels.data()), std::size_t(image.width) * 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    switch (data[0] % 3) {
    case 0: bitmap(data + 1, size - 1); break;
    case 1: jpeg(data + 1, size - 1); break;
    default: rle(data + 1, size - 1); break;
    }
    return 0;
}
