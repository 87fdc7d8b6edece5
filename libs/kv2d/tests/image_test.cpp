#include "fixture.h"

#include "internal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <jpeglib.h>

using namespace kvtest;

namespace {

class ImageTest : public Kv2dTest {
protected:
    QString path(const char* name) const { return dir_.filePath(name); }
    std::string cpath(const char* name) const { return path(name).toStdString(); }

    void write(const char* name, const std::vector<std::uint8_t>& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }

    // Makes a file with ImageMagick; false when it is not installed.
    bool magick(const QStringList& args) {
        QProcess p;
        p.start("convert", args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return false;
        return p.exitCode() == 0;
    }

    QTemporaryDir dir_;
};

void put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    v[at] = std::uint8_t(x);
    v[at + 1] = std::uint8_t(x >> 8);
}
void put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + std::size_t(i)] = std::uint8_t(x >> (8 * i));
}

// A bitmap file with a 40-byte header; `extra` (palette or masks) follows it, rows are given as stored.
std::vector<std::uint8_t> bmp(int w, int h, int bpp, std::uint32_t compression, const std::vector<std::uint8_t>& extra,
                              const std::vector<std::uint8_t>& rows) {
    std::vector<std::uint8_t> v(54 + extra.size());
    v[0] = 'B';
    v[1] = 'M';
    put32(v, 10, std::uint32_t(54 + extra.size()));
    put32(v, 14, 40);
    put32(v, 18, std::uint32_t(w));
    put32(v, 22, std::uint32_t(h));
    put16(v, 26, 1);
    put16(v, 28, std::uint32_t(bpp));
    put32(v, 30, compression);
    if (bpp <= 8) put32(v, 46, std::uint32_t(extra.size() / 4));  // colours in the palette
    std::copy(extra.begin(), extra.end(), v.begin() + 54);
    v.insert(v.end(), rows.begin(), rows.end());
    put32(v, 2, std::uint32_t(v.size()));
    return v;
}

std::uint32_t dcPixel(HDC dc, int x, int y) {
    const COLORREF c = GetPixel(dc, x, y);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

TEST_F(ImageTest, GdiToSurfCopiesAPictureExactly) {
    HKVDRAW in = instance();
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, 136, 44, 32, &bits);
    HGDIOBJ old = SelectObject(dc, bm);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 136; ++x)
            static_cast<std::uint32_t*>(bits)[y * 136 + x] = std::uint32_t(x * 1871 + y * 7919) & 0x00FFFFFF;
    IDirectDrawSurface7* s = nullptr;
    ASSERT_EQ(kv_2D_GDIToSurf(in, dc, &s), 0);
    track(s);
    EXPECT_EQ(sizeOf(s).w, 136);
    EXPECT_EQ(sizeOf(s).h, 44);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 136; ++x)
            ASSERT_EQ(px(s, x, y), std::uint32_t(x * 1871 + y * 7919) & 0x00FFFFFF) << x << "," << y;
    // The caller's device context stays usable.
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    IDirectDrawSurface7* none = reinterpret_cast<IDirectDrawSurface7*>(0x9);
    EXPECT_EQ(kv_2D_GDIToSurf(in, reinterpret_cast<HDC>(0x42), &none), KV2D_E_FAULT);
}

TEST_F(ImageTest, DrawTextCentresByItsOwnRule) {
    const COLORREF magenta = 0x00FF00FF, black = 0;
    HFONT font = CreateFontA(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "");
    for (int depth : {16, 32}) {
        IDirectDrawSurface7* s = surface(136, 44, depth);
        const std::uint32_t key = kv_2D_MaskColor(s, magenta);
        fillRaw(s, key);
        kv_2D_SetColorKey(s, &magenta);
        ASSERT_EQ(kv_2D_DrawText(s, "Hi", font, black, 0, 0, 21), 0);
        Box b = changed(s, key);
        ASSERT_FALSE(b.empty());
        EXPECT_NEAR((b.left + b.right) / 2.0, 68, 3);
        EXPECT_NEAR((b.top + b.bottom) / 2.0, 22, 4);
        // Keyed: no antialiasing, so every changed pixel is the text colour itself.
        for (int y = b.top; y <= b.bottom; ++y)
            for (int x = b.left; x <= b.right; ++x)
                if (px(s, x, y) != key) {
                    ASSERT_EQ(px(s, x, y), 0u);
                }
        fillRaw(s, key);
        ASSERT_EQ(kv_2D_DrawText(s, "Hi", font, black, 0, 0, 0), 0);
        b = changed(s, key);
        EXPECT_LE(b.left, 3);
        EXPECT_LE(b.top, 6);
        EXPECT_LT(b.right, 40);
        // dx and dy move the text.
        fillRaw(s, key);
        ASSERT_EQ(kv_2D_DrawText(s, "Hi", font, black, 50, 10, 0), 0);
        const Box moved = changed(s, key);
        EXPECT_EQ(moved.left, b.left + 50);
        EXPECT_EQ(moved.top, b.top + 10);
    }
    // A text taller than the surface with vertical centring starts above the top edge and is cut.
    IDirectDrawSurface7* low = surface(136, 8);
    fillRaw(low, 0x00FFFFFF);
    HFONT big = CreateFontA(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "");
    ASSERT_EQ(kv_2D_DrawText(low, "Hg", big, black, 0, 0, 4), 0);
    const Box cut = changed(low, 0x00FFFFFF);
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(cut.top, 0);
    // Chinese text arrives as GB2312 and wraps inside the card.
    IDirectDrawSurface7* card = surface(136, 44);
    fillRaw(card, 0x00FFFFFF);
    ASSERT_EQ(kv_2D_DrawText(card, "\xC4\xE3\xBA\xC3\xA3\xAC\xCA\xC0\xBD\xE7", font, black, 0, 0, 21), 0);
    EXPECT_FALSE(changed(card, 0x00FFFFFF).empty());
    DeleteObject(font);
    DeleteObject(big);
}

TEST_F(ImageTest, BitmapFilesOfEveryAcceptedLayout) {
    HKVDRAW in = instance();
    const std::vector<std::uint8_t> pal = {0x10, 0x20, 0x30, 0, 0xFF, 0x00, 0x00, 0};
    const std::vector<std::uint8_t> pal4 = {0x10, 0x20, 0x30, 0, 0xFF, 0x00, 0x00, 0, 0x00, 0xFF, 0x00, 0, 1, 2, 3, 0};
    // 8 bits with a palette, bottom-up, width 3 (rows padded to 4 bytes).
    write("p8.bmp", bmp(3, 2, 8, 0, pal, {1, 0, 1, 0, /* top row */ 0, 1, 0, 0}));
    // 24 bits top-down, width 1.
    write("t24.bmp", bmp(1, -2, 24, 0, {}, {1, 2, 3, 0, 4, 5, 6, 0}));
    // 16 bits with RGB565 bit fields.
    const std::vector<std::uint8_t> m565 = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    write("f16.bmp", bmp(2, 1, 16, 3, m565, {0x00, 0xF8, 0x1F, 0x00}));
    // 1 bit, width 10: the leftmost pixel in the top bit.
    write("m1.bmp", bmp(10, 1, 1, 0, pal, {0xA0, 0xC0, 0, 0}));
    // 4 bits, width 3: the leftmost pixel in the high nibble.
    write("p4.bmp", bmp(3, 1, 4, 0, pal4, {0x12, 0x30, 0, 0}));
    // Run-length 8 bits, width 5: a run and an absolute run, then a run past the right edge (dropped,
    // as common encoders write whole padded rows) and the end-of-bitmap mark.
    write("r8.bmp", bmp(5, 2, 8, 1, pal, {2, 1, 0, 3, 0, 1, 0, 0, /* eol */ 0, 0, /* top row */ 8, 1, 0, 1}));
    // Run-length 4 bits, width 4: a run of alternating nibbles, then a delta that skips two pixels of
    // the top row (they stay black).
    write("r4.bmp", bmp(4, 2, 4, 2, pal4, {3, 0x12, 0, 0, /* delta */ 0, 2, 2, 0, 2, 0x33, 0, 1}));
    struct Case {
        const char* file;
        int w, h;
        std::vector<std::uint32_t> pixels;  // top row first
    } cases[] = {
        {"p8.bmp", 3, 2, {0x302010, 0x0000FF, 0x302010, 0x0000FF, 0x302010, 0x0000FF}},
        {"t24.bmp", 1, 2, {0x030201, 0x060504}},
        {"f16.bmp", 2, 1, {0xFF0000, 0x0000FF}},
        {"m1.bmp",
         10,
         1,
         {0x0000FF, 0x302010, 0x0000FF, 0x302010, 0x302010, 0x302010, 0x302010, 0x302010, 0x0000FF, 0x0000FF}},
        {"p4.bmp", 3, 1, {0x0000FF, 0x00FF00, 0x030201}},
        {"r8.bmp",
         5,
         2,
         {0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, /* bottom */ 0x0000FF, 0x0000FF, 0x302010, 0x0000FF,
          0x302010}},
        {"r4.bmp", 4, 2, {0, 0, 0x030201, 0x030201, /* bottom */ 0x0000FF, 0x00FF00, 0x0000FF, 0}},
    };
    for (const auto& c : cases) {
        HDC dc = kv_2D_LoadBitmapDC(cpath(c.file).c_str());
        ASSERT_NE(dc, nullptr) << c.file;
        RECT box;
        GetClipBox(dc, &box);
        EXPECT_EQ(box, (RECT{0, 0, c.w, c.h})) << c.file;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                EXPECT_EQ(dcPixel(dc, x, y), c.pixels[std::size_t(y * c.w + x)]) << c.file << " " << x << "," << y;
        HGDIOBJ bm = GetCurrentObject(dc, OBJ_BITMAP);
        DeleteDC(dc);
        DeleteObject(bm);
        IDirectDrawSurface7* s = nullptr;
        ASSERT_EQ(kv_2D_LoadBitmap(in, cpath(c.file).c_str(), &s), 0);
        track(s);
        EXPECT_EQ(px(s, c.w - 1, c.h - 1), c.pixels.back());
    }
}

TEST_F(ImageTest, DamagedAndUnsupportedBitmapsAreRefused) {
    HKVDRAW in = instance();
    const std::vector<std::uint8_t> pal = {0x10, 0x20, 0x30, 0, 0xFF, 0x00, 0x00, 0};
    auto good = bmp(2, 2, 24, 0, {}, std::vector<std::uint8_t>(16, 0x40));
    auto truncated = good;
    truncated.resize(truncated.size() - 3);
    auto huge = good;
    put32(huge, 18, 0x7FFFFFFF);
    auto badMask = bmp(1, 1, 32, 3, {0x0F, 0xF0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF}, {0, 0, 0, 0});
    auto offsetOutside = good;
    put32(offsetOutside, 10, 0x10000);
    const struct {
        const char* file;
        std::vector<std::uint8_t> bytes;
    } files[] = {
        {"truncated.bmp", truncated},
        {"huge.bmp", huge},
        {"mask.bmp", badMask},
        {"offset.bmp", offsetOutside},
        {"text.bmp", {'h', 'e', 'l', 'l', 'o'}},
        // 1 bit, 64 x 2: two rows of 8 bytes, but only one row in the file.
        {"short1.bmp", bmp(64, 2, 1, 0, pal, std::vector<std::uint8_t>(8, 0))},
        // 4 bits with more colours than 4 bits can index.
        {"colours4.bmp", bmp(1, 1, 4, 0, std::vector<std::uint8_t>(17 * 4, 0), {0, 0, 0, 0})},
        // Run-length data without its end-of-bitmap mark, or cut inside an absolute run.
        {"noend.bmp", bmp(2, 2, 8, 1, pal, {2, 1, 0, 0, 2, 1, 0, 0})},
        {"cut.bmp", bmp(8, 1, 8, 1, pal, {0, 5, 1, 0, 1})},
        {"cutdelta.bmp", bmp(8, 1, 8, 1, pal, {0, 2, 1})},
        // Run-length rows stored top-down, or with a depth that does not match the compression.
        {"rletop.bmp", bmp(2, -2, 8, 1, pal, {0, 1})},
        {"rle4as8.bmp", bmp(2, 2, 4, 1, pal, {0, 1})},
        // A run-length picture far bigger than its few bytes could describe.
        {"rlehuge.bmp", bmp(16000, 16000, 8, 1, pal, {0, 1})},
    };
    for (const auto& f : files) write(f.file, f.bytes);
    std::vector<const char*> names;
    for (const auto& f : files) names.push_back(f.file);
    names.push_back("missing.bmp");
    for (const char* f : names) {
        SetLastError(0);
        EXPECT_EQ(kv_2D_LoadBitmapDC(cpath(f).c_str()), nullptr) << f;
        EXPECT_EQ(GetLastError(), DWORD(KV2D_E_BITMAP)) << f;
        IDirectDrawSurface7* s = reinterpret_cast<IDirectDrawSurface7*>(0x9);
        EXPECT_EQ(kv_2D_LoadBitmap(in, cpath(f).c_str(), &s), KV2D_E_BITMAP) << f;
        EXPECT_EQ(s, nullptr);
    }
    // A directory is not a bitmap either, and does not hang the loader.
    EXPECT_EQ(kv_2D_LoadBitmapDC(dir_.path().toStdString().c_str()), nullptr);
}

// A small bitmap loads within a tight address-space limit: the loader reads what the file holds, not
// the largest size a bitmap could have. Run in a child process, which alone gets the limit.
TEST_F(ImageTest, LoadingASmallBitmapNeedsLittleMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    std::vector<std::uint8_t> rows(std::size_t(32 * 4) * 20, 0x5A);
    write("small.bmp", bmp(32, 20, 32, 0, {}, rows));  // 2.6 KB
    const std::string file = cpath("small.bmp");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        const rlimit limit{room, room};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
        HDC dc = kv_2D_LoadBitmapDC(file.c_str());
        _exit(dc ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: refused under the limit, 2: no limit set";
#endif
}

// Flat pictures made by ImageMagick: lossy, so each channel is compared with a tolerance.
TEST_F(ImageTest, LoadersReadImageMagickFiles) {
    HKVDRAW in = instance();
    if (!magick({"-size", "13x7", "xc:gray(100)", "-type", "Grayscale", "-quality", "100", path("grey.jpg")}))
        GTEST_SKIP() << "ImageMagick is not installed";
    ASSERT_TRUE(magick({"-size", "13x7", "xc:rgb(200,40,90)", "-quality", "100", path("colour.jpg")}));
    ASSERT_TRUE(
        magick({"-size", "13x7", "xc:rgb(200,40,90)", "-colorspace", "CMYK", "-quality", "100", path("cmyk.jpg")}));
    ASSERT_TRUE(magick({"-size", "13x7", "xc:rgb(200,40,90)", "-type", "TrueColor", "BMP3:" + path("b24.bmp")}));
    ASSERT_TRUE(
        magick({"-size", "13x7", "xc:rgba(200,40,90,0.5)", "-type", "TrueColorAlpha", "BMP:" + path("b32.bmp")}));
    // Run-length 8 bits (ImageMagick pads every row to 16 pixels) and 1 bit.
    ASSERT_TRUE(magick(
        {"-size", "13x7", "xc:rgb(200,40,90)", "-type", "Palette", "-compress", "RLE", "BMP3:" + path("r8.bmp")}));
    ASSERT_TRUE(magick({"-size", "13x7", "xc:white", "-type", "Bilevel", "BMP3:" + path("m1.bmp")}));
    struct Case {
        const char* file;
        bool jpeg;
        int bpp;
        std::uint32_t rgb;
        int tolerance;
    } cases[] = {
        {"grey.jpg", true, 24, 0x646464, 2}, {"colour.jpg", true, 24, 0xC8285A, 4}, {"cmyk.jpg", true, 32, 0xC8285A, 6},
        {"b24.bmp", false, 32, 0xC8285A, 0}, {"b32.bmp", false, 32, 0xC8285A, 0},   {"r8.bmp", false, 32, 0xC8285A, 0},
        {"m1.bmp", false, 32, 0xFFFFFF, 0},
    };
    for (const auto& c : cases) {
        HDC dc = c.jpeg ? kv_2D_LoadJpegDC(cpath(c.file).c_str()) : kv_2D_LoadBitmapDC(cpath(c.file).c_str());
        ASSERT_NE(dc, nullptr) << c.file << std::hex << " " << GetLastError();
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.bpp) << c.file;
        RECT box;
        GetClipBox(dc, &box);
        EXPECT_EQ(box, (RECT{0, 0, 13, 7})) << c.file;
        for (int y = 0; y < 7; y += 3)
            for (int x = 0; x < 13; x += 4) {
                const std::uint32_t p = dcPixel(dc, x, y);
                for (int sh = 0; sh < 24; sh += 8)
                    EXPECT_NEAR(int((p >> sh) & 255), int((c.rgb >> sh) & 255), c.tolerance) << c.file;
            }
        HGDIOBJ bm = GetCurrentObject(dc, OBJ_BITMAP);
        qv::win::BitmapBits bits;
        ASSERT_TRUE(qv::win::bitmapBits(static_cast<HBITMAP>(bm), &bits));
        if (c.jpeg && c.bpp == 24) {
            EXPECT_EQ(bits.stride, 40);  // 13 x 3 = 39 bytes, padded to 40
            if (std::string(c.file) == "grey.jpg") {
                const auto* row = static_cast<const std::uint8_t*>(bits.bits);
                EXPECT_EQ(row[0], row[1]);
                EXPECT_EQ(row[1], row[2]);
            }
        }
        DeleteDC(dc);
        DeleteObject(bm);
        IDirectDrawSurface7* s = nullptr;
        const HRESULT hr =
            c.jpeg ? kv_2D_LoadJpeg(in, cpath(c.file).c_str(), &s) : kv_2D_LoadBitmap(in, cpath(c.file).c_str(), &s);
        ASSERT_EQ(hr, 0) << c.file;
        track(s);
        EXPECT_EQ(px(s, 12, 6) >> 24, 0u) << c.file;  // the top byte of a surface pixel stays 0
    }
}

// Four channels without an Adobe marker are YCbCr and alpha; they land in the DIB's byte order.
TEST_F(ImageTest, FourChannelJpegKeepsTheDibByteOrder) {
    const int w = 5, h = 3;
    const QByteArray file = path("ycca.jpg").toLocal8Bit();
    FILE* f = std::fopen(file.constData(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 4;
    c.in_color_space = JCS_UNKNOWN;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, JCS_UNKNOWN);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    // Y 150, Cb 128, Cr 200 (a red), alpha 77.
    std::vector<std::uint8_t> row(w * 4);
    for (int x = 0; x < w; ++x) {
        row[std::size_t(x * 4)] = 150;
        row[std::size_t(x * 4 + 1)] = 128;
        row[std::size_t(x * 4 + 2)] = 200;
        row[std::size_t(x * 4 + 3)] = 77;
    }
    for (int y = 0; y < h; ++y) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(f);

    HDC dc = kv_2D_LoadJpegDC(cpath("ycca.jpg").c_str());
    ASSERT_NE(dc, nullptr) << std::hex << GetLastError();
    HGDIOBJ bm = GetCurrentObject(dc, OBJ_BITMAP);
    qv::win::BitmapBits bits;
    ASSERT_TRUE(qv::win::bitmapBits(static_cast<HBITMAP>(bm), &bits));
    EXPECT_EQ(bits.bitsPerPixel, 32);
    const auto* p = static_cast<const std::uint8_t*>(bits.bits);
    // R = 150 + 1.402 x 72 = 251, G = 150 - 0.714 x 72 = 99, B = 150: blue first in memory.
    EXPECT_NEAR(p[0], 150, 3);
    EXPECT_NEAR(p[1], 99, 3);
    EXPECT_NEAR(p[2], 251, 3);
    EXPECT_NEAR(p[3], 77, 3);
    DeleteDC(dc);
    DeleteObject(bm);
}

TEST_F(ImageTest, BrokenJpegsGiveCodesNotExits) {
    HKVDRAW in = instance();
    write("empty.jpg", {});
    write("junk.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 2, 3});
    for (const char* f : {"empty.jpg", "junk.jpg", "missing.jpg"}) {
        SetLastError(0);
        EXPECT_EQ(kv_2D_LoadJpegDC(cpath(f).c_str()), nullptr) << f;
        EXPECT_NE(GetLastError(), 0u) << f;
        IDirectDrawSurface7* s = reinterpret_cast<IDirectDrawSurface7*>(0x9);
        EXPECT_LT(kv_2D_LoadJpeg(in, cpath(f).c_str(), &s), 0) << f;
        EXPECT_EQ(s, nullptr);
    }
}

}  // namespace
