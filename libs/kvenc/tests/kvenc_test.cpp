#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "kvenc/kvenc.h"
#include "text/gb2312.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kEmpty = "d41d8cd98f00b204e9800998ecf8427e";

std::string digestStr(const char* text) {
    char out[33];
    EXPECT_EQ(kv_RFC_EncodeStr(text, out), 0);
    return std::string(out);
}

std::string digestFile(const std::string& path) {
    char out[33];
    EXPECT_EQ(kv_RFC_EncodeFile(path.c_str(), out), 0);
    return std::string(out);
}

std::string md5sum(const fs::path& file) {
    const std::string cmd = "md5sum -- '" + file.string() + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {};
    char line[512] = {};
    const bool got = std::fgets(line, sizeof line, p) != nullptr;
    ::pclose(p);
    return got ? std::string(line, 32) : std::string();
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that are neither zero nor periodic on a block boundary, so a skipped or repeated block shows.
std::string pattern(std::size_t n, std::uint32_t seed) {
    std::string s(n, '\0');
    for (auto& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>((seed >> 24) | 1);  // never NUL, so the same bytes also work as a C string
    }
    return s;
}

class KvEncFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("kvenc_" + std::to_string(::getpid()) + "_" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

}  // namespace

TEST(KvEncStr, Rfc1321TestSuite) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) EXPECT_EQ(digestStr(c.text), c.digest) << '"' << c.text << '"';
}

TEST(KvEncStr, NullTextIsEmptyInputAndNullOutIsLeftAlone) {
    EXPECT_EQ(digestStr(nullptr), kEmpty);
    EXPECT_EQ(kv_RFC_EncodeStr("abc", nullptr), 0);
    EXPECT_EQ(kv_RFC_EncodeFile("/", nullptr), 0);
}

TEST(KvEncStr, StopsAtTheFirstNul) {
    const char text[] = "abc\0def";
    EXPECT_EQ(digestStr(text), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(KvEncStr, OutputIsClearedThenHoldsExactly32DigitsAndANul) {
    for (int which = 0; which < 2; ++which) {
        char out[48];
        std::memset(out, 0x5a, sizeof out);
        if (which == 0)
            kv_RFC_EncodeStr("message digest", out);
        else
            kv_RFC_EncodeFile("/no/such/file", out);
        for (int i = 0; i < 32; ++i) EXPECT_TRUE(std::isxdigit(out[i]) && !std::isupper(out[i])) << i;
        EXPECT_EQ(out[32], '\0');
        for (std::size_t i = 33; i < sizeof out; ++i) EXPECT_EQ(out[i], 0x5a) << "byte " << i << " was written";
    }
}

TEST_F(KvEncFiles, EmptyMissingAndNonRegularInputsGiveTheEmptyDigest) {
    const fs::path empty = dir_ / "empty.txt";
    writeFile(empty, "");
    const fs::path fifo = dir_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // A FIFO with no writer and a device that never ends must not block or spin.
    for (const std::string& path : {empty.string(), (dir_ / "missing").string(), dir_.string(), fifo.string(),
                                    std::string("/dev/zero"), std::string()})
        EXPECT_EQ(digestFile(path), kEmpty) << path;

    char out[33];
    EXPECT_EQ(kv_RFC_EncodeFile(nullptr, out), 0);
    EXPECT_STREQ(out, kEmpty);
}

TEST_F(KvEncFiles, UnreadableFileGivesTheEmptyDigest) {
    const fs::path file = dir_ / "secret";
    writeFile(file, "abc");
    // Unreadable for every user, root included: a path through a regular file cannot be opened, and
    // a process's own memory file opens as a regular file whose first read fails.
    for (const std::string& path : {(file / "inner").string(), file.string() + "/", std::string("/proc/self/mem")})
        EXPECT_EQ(digestFile(path), kEmpty) << path;
    // Without read permission, for users that permissions bind.
    fs::permissions(file, fs::perms::none);
    if (::geteuid() != 0) {
        EXPECT_EQ(digestFile(file.string()), kEmpty);
    }
    // The same file is digested once it is readable again.
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(digestFile(file.string()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(KvEncFiles, Gb2312BytesAndNamesAgreeWithMd5sum) {
    // "单词 vocabulary 汉字" as GB2312: digested byte for byte, and the file name crosses as GB2312 too.
    bool ok = false;
    const std::string text = qv::text::utf8ToGb2312("单词 vocabulary 汉字", &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(static_cast<unsigned char>(text[0]), 0xB5);
    const fs::path file = dir_ / "词库.txt";
    writeFile(file, text);

    const std::string expected = md5sum(file);
    ASSERT_EQ(expected.size(), 32u);
    EXPECT_EQ(digestStr(text.c_str()), expected);
    EXPECT_EQ(digestFile(qv::text::utf8ToGb2312(file.string())), expected);
}

TEST_F(KvEncFiles, PaddingBoundariesAgreeWithMd5sum) {
    for (std::size_t n : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 129u, 1000u}) {
        const std::string bytes = pattern(n, static_cast<std::uint32_t>(n));
        const fs::path file = dir_ / ("len" + std::to_string(n));
        writeFile(file, bytes);
        const std::string expected = md5sum(file);
        EXPECT_EQ(digestStr(bytes.c_str()), expected) << n;
        EXPECT_EQ(digestFile(file.string()), expected) << n;
    }
}

TEST_F(KvEncFiles, LargeFileAgreesWithMd5sum) {
    // 64 MiB plus an odd tail, data islands between holes, so reads cross chunk and block boundaries.
    const fs::path file = dir_ / "large.bin";
    const off_t size = (off_t{64} << 20) + 37;
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        const std::string island = pattern(300000, 7);
        for (off_t at = 12345; at < size; at += off_t{5} << 20)
            ASSERT_EQ(::pwrite(fd, island.data(), island.size(), at), static_cast<ssize_t>(island.size()));
        ASSERT_EQ(::pwrite(fd, "tail", 4, size - 4), 4);
        ::close(fd);
    }
    EXPECT_EQ(digestFile(file.string()), md5sum(file));
}

TEST_F(KvEncFiles, DISABLED_FileOf4GiBOrMoreIsDigestedWhole) {
    // 2^32 + 5 bytes: zeros, then "tail!". Digesting the size modulo 2^32 would give MD5("tail!").
    // The expected value is what md5sum says of the same file. Disabled because it digests 4 GiB
    // (about 7 s of CPU, more on a slow disk); run it by hand with
    //   build/tests/kvenc_tests --gtest_also_run_disabled_tests --gtest_filter='*4GiB*'
    const fs::path file = dir_ / "huge.bin";
    const off_t size = (off_t{1} << 32) + 5;
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        if (::ftruncate(fd, size) != 0) {
            ::close(fd);
            GTEST_SKIP() << "this file system cannot hold a sparse 4 GiB file";
        }
        ASSERT_EQ(::pwrite(fd, "tail!", 5, size - 5), 5);
        ::close(fd);
    }
    const std::string got = digestFile(file.string());
    EXPECT_NE(got, digestStr("tail!"));
    EXPECT_EQ(got, "a37ef9312d1792bed4281939772ad827");
}

TEST_F(KvEncFiles, TruncationWhileReadingDoesNotKillTheCaller) {
    const fs::path file = dir_ / "shrinking.bin";
    const std::string bytes = pattern(std::size_t{16} << 20, 3);
    std::atomic<bool> stop{false};
    writeFile(file, bytes);
    std::thread shrinker([&] {
        for (int round = 0; round < 40 && !stop; ++round) {
            ::truncate(file.c_str(), 0);
            std::this_thread::yield();
            writeFile(file, bytes);
        }
    });
    for (int i = 0; i < 20; ++i) {
        const std::string d = digestFile(file.string());
        ASSERT_EQ(d.size(), 32u);
    }
    stop = true;
    shrinker.join();
}
