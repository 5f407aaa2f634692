// CPU time of the whole process (every thread), for benchmarks whose work runs on worker
// threads: Google Benchmark's own CPU column counts the calling thread only.
#pragma once

#include <sys/resource.h>

#include <benchmark/benchmark.h>

namespace vision_bench {

inline double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// Reports the process CPU milliseconds per iteration as the counter "process_cpu_ms".
class ProcessCpuCounter {
public:
    explicit ProcessCpuCounter(benchmark::State& state) : state_(state), start_(processCpuSeconds()) {}
    ~ProcessCpuCounter() {
        if (state_.iterations() > 0)
            state_.counters["process_cpu_ms"] = 1e3 * (processCpuSeconds() - start_) / double(state_.iterations());
    }

private:
    benchmark::State& state_;
    double start_;
};

}  // namespace vision_bench
