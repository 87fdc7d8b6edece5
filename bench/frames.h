#pragma once
// The reference of the hand game's frame benchmarks: a frame's bytes copied in one piece, into two
// buffers in turn as presented frames alternate between the back buffer and the one shown. It draws
// nothing: it stands for writing every pixel of a frame once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qvbench {

// The hand game's play field, 32 bits per pixel.
constexpr int kFieldWidth = 816, kFieldHeight = 718;
constexpr std::int64_t kFieldBytes = std::int64_t(kFieldWidth) * kFieldHeight * 4;

// `frames` frames of the play field copied per iteration.
inline void copyFrames(benchmark::State& state, int frames) {
    std::vector<std::uint32_t> src(std::size_t(kFieldWidth) * kFieldHeight, 0x00123456), a(src.size()), b(src.size());
    bool second = false;
    for (auto _ : state)
        for (int i = 0; i < frames; ++i, second = !second) {
            std::memcpy((second ? b : a).data(), src.data(), std::size_t(kFieldBytes));
            benchmark::ClobberMemory();
        }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * frames * kFieldBytes);
}

}  // namespace qvbench
