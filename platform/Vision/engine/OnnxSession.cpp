/*
 * Builds one network in ONNX Runtime from a model held in memory and runs it on one float input.
 * The constructor makes an environment, a session and a CPU memory description. It then records
 * the network's single input name and all output names, and every run reuses them. Each runtime
 * object is held by an Owned, so its own entry point releases it, even when a later step throws. A
 * run wraps the caller's floats as the input tensor and copies every output into a FloatTensor
 * before the runtime's values are released.
 */
#include "Vision/engine/OnnxSession.h"

#include <functional>
#include <numeric>

#include "Vision/engine/OnnxRuntimeApi.h"
#include "Vision/engine/VNEngines.h"

namespace vn {
namespace {

// A runtime object released by its own entry point when the scope ends.
template <typename T>
using Owned = std::unique_ptr<T, std::function<void(T*)>>;

// unique_ptr calls the deleter only for a non-null pointer, so an object the runtime never handed
// out is never released.
template <typename T>
Owned<T> owned(T* object, void (*release)(T*)) {
    return Owned<T>(object, [release](T* o) { release(o); });
}

// The session's input or output names, which the runtime allocates.
std::vector<std::string> names(const ort::Api& api, const ort::Session* session, bool outputs) {
    ort::Allocator* allocator = nullptr;
    ort::check(api, api.GetAllocatorWithDefaultOptions(&allocator));
    std::size_t count = 0;
    // The flag picks the matching count and name entry points, which take the same arguments.
    ort::check(api, (outputs ? api.SessionGetOutputCount : api.SessionGetInputCount)(session, &count));
    std::vector<std::string> all;
    for (std::size_t i = 0; i < count; ++i) {
        char* name = nullptr;
        ort::check(api, (outputs ? api.SessionGetOutputName : api.SessionGetInputName)(session, i, allocator, &name));
        // The name is copied into a std::string before the runtime's allocator frees its buffer,
        // so the returned names own their text.
        all.emplace_back(name);
        ort::check(api, api.AllocatorFree(allocator, name));
    }
    return all;
}

// Rejects anything but float and copies as many values as the product of the dimensions: shape {1,
// 5, 4} gives 20 floats, and a scalar with no dimensions gives 1.
FloatTensor copied(const ort::Api& api, ort::Value* value) {
    ort::TensorInfo* rawInfo = nullptr;
    ort::check(api, api.GetTensorTypeAndShape(value, &rawInfo));
    const auto info = owned(rawInfo, api.ReleaseTensorTypeAndShapeInfo);
    int type = 0;
    ort::check(api, api.GetTensorElementType(info.get(), &type));
    if (type != ort::kFloatElements) throw EngineError("ONNX Runtime: a network output is not float");
    std::size_t dimensions = 0;
    ort::check(api, api.GetDimensionsCount(info.get(), &dimensions));
    FloatTensor tensor;
    tensor.shape.resize(dimensions);
    ort::check(api, api.GetDimensions(info.get(), tensor.shape.data(), dimensions));
    void* data = nullptr;
    ort::check(api, api.GetTensorMutableData(value, &data));
    const auto count = std::accumulate(tensor.shape.begin(), tensor.shape.end(), std::int64_t{1}, std::multiplies<>());
    const float* values = static_cast<const float*>(data);
    tensor.values.assign(values, values + count);
    return tensor;
}

}  // namespace

struct OnnxSession::Impl {
    const ort::Api& api;
    Owned<ort::Env> env;
    Owned<ort::Session> session;  // released before the environment it was made in
    Owned<ort::MemoryInfo> cpu;
    std::string inputName;
    std::vector<std::string> outputNames;
};

OnnxSession::OnnxSession(const std::string& runtimePath, const std::vector<unsigned char>& model) {
    const ort::Api& api = ort::runtimeApi(runtimePath);
    ort::Env* env = nullptr;
    ort::check(api, api.CreateEnv(ort::kLogFatal, "vexilo", &env));
    // The environment belongs to impl_ at once, so if a later step throws, destroying impl_
    // releases what was made so far.
    impl_ = std::make_unique<Impl>(Impl{api, owned(env, api.ReleaseEnv), {}, {}, {}, {}});

    ort::SessionOptions* rawOptions = nullptr;
    ort::check(api, api.CreateSessionOptions(&rawOptions));
    const auto options = owned(rawOptions, api.ReleaseSessionOptions);
    // One thread a run: no pool of the runtime's own, whose threads would spin between runs.
    ort::check(api, api.SetIntraOpNumThreads(options.get(), 1));
    ort::Session* session = nullptr;
    ort::check(api, api.CreateSessionFromArray(env, model.data(), model.size(), options.get(), &session));
    impl_->session = owned(session, api.ReleaseSession);

    ort::MemoryInfo* cpu = nullptr;
    ort::check(api, api.CreateCpuMemoryInfo(ort::kDeviceAllocator, ort::kDefaultMemory, &cpu));
    impl_->cpu = owned(cpu, api.ReleaseMemoryInfo);

    // run passes a single tensor, so the network must take exactly one input; it may have any
    // number of outputs, kept in the model's order.
    const auto inputs = names(api, session, false);
    if (inputs.size() != 1) throw EngineError("ONNX Runtime: the network must have one input");
    impl_->inputName = inputs[0];
    impl_->outputNames = names(api, session, true);
}

OnnxSession::~OnnxSession() = default;

std::vector<FloatTensor> OnnxSession::run(const float* input, const std::vector<std::int64_t>& shape) const {
    const ort::Api& api = impl_->api;
    // The element count is the product of `shape`: {1, 3, 112, 112} gives 37632 floats, passed as
    // 150528 bytes.
    const auto count = std::accumulate(shape.begin(), shape.end(), std::int64_t{1}, std::multiplies<>());
    ort::Value* rawInput = nullptr;
    // The runtime only reads an input tensor.
    ort::check(api, api.CreateTensorWithDataAsOrtValue(impl_->cpu.get(), const_cast<float*>(input),
                                                       std::size_t(count) * sizeof(float), shape.data(), shape.size(),
                                                       ort::kFloatElements, &rawInput));
    const auto inputValue = owned(rawInput, api.ReleaseValue);

    const char* inputName = impl_->inputName.c_str();
    std::vector<const char*> outputNames;
    for (const std::string& name : impl_->outputNames) outputNames.push_back(name.c_str());
    std::vector<ort::Value*> rawOutputs(outputNames.size(), nullptr);
    const ort::Value* inputs[] = {inputValue.get()};
    ort::Status* status = api.Run(impl_->session.get(), nullptr, &inputName, inputs, 1, outputNames.data(),
                                  outputNames.size(), rawOutputs.data());
    // The outputs are put under ownership before the status is checked, so whatever Run returned
    // is released even when it failed.
    std::vector<Owned<ort::Value>> outputs;
    for (ort::Value* value : rawOutputs) outputs.push_back(owned(value, api.ReleaseValue));
    ort::check(api, status);

    std::vector<FloatTensor> tensors;
    for (const auto& value : outputs) tensors.push_back(copied(api, value.get()));
    return tensors;
}

}  // namespace vn
