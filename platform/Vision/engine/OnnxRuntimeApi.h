// The few entry points of ONNX Runtime's C API that the engines use. The runtime comes as a
// prebuilt library without headers, so they are declared here and taken from the function table
// that the library hands out for an API version: each is named by its place in that table, which
// the runtime never changes once a version has shipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vn::ort {

// The runtime's objects, used only through pointers.
struct Status;
struct Env;
struct SessionOptions;
struct Session;
struct RunOptions;
struct Value;
struct MemoryInfo;
struct TensorInfo;
struct Allocator;

constexpr int kLogFatal = 4;         // log level: only what precedes an abort
constexpr int kFloatElements = 1;    // tensor element type
constexpr int kDeviceAllocator = 0;  // memory info: allocator type
constexpr int kDefaultMemory = 0;    // memory info: memory type

struct Api {
    const char* (*GetErrorMessage)(const Status*);
    Status* (*CreateEnv)(int logLevel, const char* logId, Env** out);
    Status* (*CreateSessionFromArray)(const Env*, const void* model, std::size_t length, const SessionOptions*,
                                      Session** out);
    Status* (*Run)(Session*, const RunOptions*, const char* const* inputNames, const Value* const* inputs,
                   std::size_t inputCount, const char* const* outputNames, std::size_t outputCount, Value** outputs);
    Status* (*CreateSessionOptions)(SessionOptions** out);
    Status* (*SetIntraOpNumThreads)(SessionOptions*, int threads);
    Status* (*SessionGetInputCount)(const Session*, std::size_t* out);
    Status* (*SessionGetOutputCount)(const Session*, std::size_t* out);
    Status* (*SessionGetInputName)(const Session*, std::size_t index, Allocator*, char** out);
    Status* (*SessionGetOutputName)(const Session*, std::size_t index, Allocator*, char** out);
    Status* (*CreateTensorWithDataAsOrtValue)(const MemoryInfo*, void* data, std::size_t bytes,
                                              const std::int64_t* shape, std::size_t dimensions, int elementType,
                                              Value** out);
    Status* (*GetTensorMutableData)(Value*, void** out);
    Status* (*GetTensorElementType)(const TensorInfo*, int* out);
    Status* (*GetDimensionsCount)(const TensorInfo*, std::size_t* out);
    Status* (*GetDimensions)(const TensorInfo*, std::int64_t* out, std::size_t count);
    Status* (*GetTensorTypeAndShape)(const Value*, TensorInfo** out);
    Status* (*CreateCpuMemoryInfo)(int allocatorType, int memoryType, MemoryInfo** out);
    Status* (*AllocatorFree)(Allocator*, void*);
    Status* (*GetAllocatorWithDefaultOptions)(Allocator** out);
    void (*ReleaseEnv)(Env*);
    void (*ReleaseStatus)(Status*);
    void (*ReleaseMemoryInfo)(MemoryInfo*);
    void (*ReleaseSession)(Session*);
    void (*ReleaseValue)(Value*);
    void (*ReleaseTensorTypeAndShapeInfo)(TensorInfo*);
    void (*ReleaseSessionOptions)(SessionOptions*);
};

// The entry points of the runtime library at `path`, loaded on first use and kept loaded for the
// life of the process. Throws EngineError when the library is missing, is not the runtime, or does
// not offer the API version these entry points come from.
const Api& runtimeApi(const std::string& path);

// Throws EngineError with the status's message when `status` is a failure; releases it.
void check(const Api& api, Status* status);

}  // namespace vn::ort
