// kvEnc's MD5 against OpenSSL's MD5 on the same bytes: 16 KiB and 64 MiB, from memory and from a file.
// Each export is compared with OpenSSL doing what the export does: the string export measures its
// text and writes the digest in hex, the file export reads the file in 1 MiB pieces.
// Target: kvEnc at least 0.9x OpenSSL's speed. Repetitions are interleaved by default.
#define OPENSSL_SUPPRESS_DEPRECATED  // the one-shot MD5 calls are the plainest reference
#include <openssl/md5.h>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kvenc/kvenc.h"
#include "md5.h"
#include "ratio.h"

namespace {

std::vector<unsigned char> bytes(std::size_t n) {
    std::vector<unsigned char> v(n + 1);
    std::uint32_t s = 12345;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 1664525u + 1013904223u;
        v[i] = static_cast<unsigned char>((s >> 24) | 1);  // no NUL inside, so it also works as a C string
    }
    v[n] = 0;
    return v;
}

void BM_KvEnc_Core(benchmark::State& state) {
    const auto data = bytes(static_cast<std::size_t>(state.range(0)));
    unsigned char digest[16];
    for (auto _ : state) {
        kvenc::Md5 ctx;
        ctx.update(data.data(), data.size() - 1);
        ctx.final(digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_KvEnc_EncodeStr(benchmark::State& state) {
    const auto data = bytes(static_cast<std::size_t>(state.range(0)));
    char out[33];
    for (auto _ : state) {
        kv_RFC_EncodeStr(reinterpret_cast<const char*>(data.data()), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_OpenSSL_MD5(benchmark::State& state) {
    const auto data = bytes(static_cast<std::size_t>(state.range(0)));
    unsigned char digest[16];
    for (auto _ : state) {
        MD5_CTX ctx;
        MD5_Init(&ctx);
        MD5_Update(&ctx, data.data(), data.size() - 1);
        MD5_Final(digest, &ctx);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// What kv_RFC_EncodeStr does, through OpenSSL: the text's length, its digest, the digest in hex.
void BM_OpenSSL_EncodeStr(benchmark::State& state) {
    const auto data = bytes(static_cast<std::size_t>(state.range(0)));
    char out[33];
    for (auto _ : state) {
        const char* text = reinterpret_cast<const char*>(data.data());
        unsigned char digest[16];
        MD5(reinterpret_cast<const unsigned char*>(text), std::strlen(text), digest);
        for (int i = 0; i < 16; ++i) std::snprintf(out + 2 * i, 3, "%02x", digest[i]);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// A 64 MiB file in the page cache, digested through the export and through OpenSSL with the same
// buffered reads.
class FileFixture : public benchmark::Fixture {
public:
    void SetUp(const benchmark::State& state) override {
        char name[] = "/tmp/kvenc_bench_XXXXXX";
        const int fd = ::mkstemp(name);
        path_ = name;
        const auto data = bytes(static_cast<std::size_t>(state.range(0)));
        if (fd < 0 || ::write(fd, data.data(), data.size() - 1) != static_cast<ssize_t>(data.size() - 1)) std::abort();
        ::close(fd);
    }
    void TearDown(const benchmark::State&) override { ::unlink(path_.c_str()); }
    std::string path_;
};

BENCHMARK_DEFINE_F(FileFixture, KvEnc_EncodeFile)(benchmark::State& state) {
    char out[33];
    for (auto _ : state) {
        kv_RFC_EncodeFile(path_.c_str(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK_DEFINE_F(FileFixture, OpenSSL_File)(benchmark::State& state) {
    std::vector<unsigned char> buf(std::size_t{1} << 20);
    unsigned char digest[16];
    for (auto _ : state) {
        const int fd = ::open(path_.c_str(), O_RDONLY);
        MD5_CTX ctx;
        MD5_Init(&ctx);
        ssize_t got;
        while ((got = ::read(fd, buf.data(), buf.size())) > 0) MD5_Update(&ctx, buf.data(), static_cast<size_t>(got));
        MD5_Final(digest, &ctx);
        ::close(fd);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

constexpr std::int64_t k16K = 16 << 10;
constexpr std::int64_t k64M = 64 << 20;

}  // namespace

BENCHMARK(BM_KvEnc_Core)->Arg(k16K)->Arg(k64M);
BENCHMARK(BM_KvEnc_EncodeStr)->Arg(k16K)->Arg(k64M);
BENCHMARK(BM_OpenSSL_MD5)->Arg(k16K)->Arg(k64M);
BENCHMARK(BM_OpenSSL_EncodeStr)->Arg(k16K)->Arg(k64M);
BENCHMARK_REGISTER_F(FileFixture, KvEnc_EncodeFile)->Arg(k64M)->Unit(benchmark::kMillisecond);
BENCHMARK_REGISTER_F(FileFixture, OpenSSL_File)->Arg(k64M)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    using qvbench::Goal;
    const std::string k16 = "/" + std::to_string(k16K), k64 = "/" + std::to_string(k64M);
    return qvbench::runWithRatios(
        argc, argv,
        {{"BM_KvEnc_Core" + k16, "BM_OpenSSL_MD5" + k16, 0.9, Goal::AtLeast},
         {"BM_KvEnc_Core" + k64, "BM_OpenSSL_MD5" + k64, 0.9, Goal::AtLeast},
         {"BM_KvEnc_EncodeStr" + k16, "BM_OpenSSL_EncodeStr" + k16, 0.9, Goal::AtLeast},
         {"BM_KvEnc_EncodeStr" + k64, "BM_OpenSSL_EncodeStr" + k64, 0.9, Goal::AtLeast},
         {"FileFixture/KvEnc_EncodeFile" + k64, "FileFixture/OpenSSL_File" + k64, 0.9, Goal::AtLeast}},
        qvbench::interleavedRepetitions(3));
}
