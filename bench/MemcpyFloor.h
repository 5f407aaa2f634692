// The floor every frame benchmark is measured against: copying one frame's bytes with memcpy.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Copies `bytes` bytes from `from` into a frame of its own, once per iteration.
inline void copyFrameEachIteration(benchmark::State& state, const std::uint8_t* from, std::size_t bytes) {
    std::vector<std::uint8_t> to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from, bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
