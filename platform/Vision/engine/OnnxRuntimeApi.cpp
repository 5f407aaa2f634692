#include "Vision/engine/OnnxRuntimeApi.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <map>
#include <mutex>

#include "Vision/engine/VNEngines.h"

namespace vn::ort {
namespace {

// The runtime's builds keep a device identifier and usage records (the program's path, the
// system, the machine) under the user's cache folder and send them to the runtime's maker.
// Nothing of our users' machines leaves it unasked: the runtime's own switch turns that off. It
// is read when the runtime starts, so it is set here, before main, while the program has one
// thread; a value the user set stays.
[[maybe_unused]] const bool kRuntimeTelemetryOff = setenv("ORT_DISABLE_TELEMETRY", "1", 0) == 0;

// Every entry point used here is in the first version's table.
constexpr std::uint32_t kApiVersion = 1;

using Entry = void (*)();

struct ApiBase {
    const Entry* (*GetApi)(std::uint32_t version);
    const char* (*GetVersionString)();
};

template <typename Function>
void take(Function& slot, const Entry* table, std::size_t index) {
    slot = reinterpret_cast<Function>(table[index]);
}

Api entryPoints(const Entry* table) {
    Api api{};
    take(api.GetErrorMessage, table, 2);
    take(api.CreateEnv, table, 3);
    take(api.CreateSessionFromArray, table, 8);
    take(api.Run, table, 9);
    take(api.CreateSessionOptions, table, 10);
    take(api.SetIntraOpNumThreads, table, 24);
    take(api.SessionGetInputCount, table, 30);
    take(api.SessionGetOutputCount, table, 31);
    take(api.SessionGetInputName, table, 36);
    take(api.SessionGetOutputName, table, 37);
    take(api.CreateTensorWithDataAsOrtValue, table, 49);
    take(api.GetTensorMutableData, table, 51);
    take(api.GetTensorElementType, table, 60);
    take(api.GetDimensionsCount, table, 61);
    take(api.GetDimensions, table, 62);
    take(api.GetTensorTypeAndShape, table, 65);
    take(api.CreateCpuMemoryInfo, table, 69);
    take(api.AllocatorFree, table, 76);
    take(api.GetAllocatorWithDefaultOptions, table, 78);
    take(api.ReleaseEnv, table, 92);
    take(api.ReleaseStatus, table, 93);
    take(api.ReleaseMemoryInfo, table, 94);
    take(api.ReleaseSession, table, 95);
    take(api.ReleaseValue, table, 96);
    take(api.ReleaseTensorTypeAndShapeInfo, table, 99);
    take(api.ReleaseSessionOptions, table, 100);
    return api;
}

Api load(const std::string& path) {
    // Kept loaded: sessions may be released as late as the process's exit.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) throw EngineError("ONNX Runtime could not be loaded from " + path + ": " + dlerror());
    using GetApiBase = const ApiBase* (*)();
    const auto getApiBase = reinterpret_cast<GetApiBase>(dlsym(library, "OrtGetApiBase"));
    if (!getApiBase) throw EngineError(path + " is not ONNX Runtime");
    const ApiBase* base = getApiBase();
    const Entry* table = base ? base->GetApi(kApiVersion) : nullptr;
    if (!table)
        throw EngineError("ONNX Runtime " + std::string(base ? base->GetVersionString() : "?") + " at " + path +
                          " does not offer API version " + std::to_string(kApiVersion));
    return entryPoints(table);
}

}  // namespace

const Api& runtimeApi(const std::string& path) {
    static std::mutex mutex;
    static std::map<std::string, Api> loaded;
    std::lock_guard lock(mutex);
    if (auto it = loaded.find(path); it != loaded.end()) return it->second;
    return loaded.emplace(path, load(path)).first->second;
}

void check(const Api& api, Status* status) {
    if (!status) return;
    const std::string message = api.GetErrorMessage(status);
    api.ReleaseStatus(status);
    throw EngineError("ONNX Runtime: " + message);
}

}  // namespace vn::ort
