// One ONNX network on ONNX Runtime, whose shared library is loaded at run time (it is laid out
// beside the models, not installed on the system). Each run uses the calling thread only, so
// callers run tiles in parallel on one session; no runtime thread is left spinning between runs.
// Thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vn {

// One float tensor that a network returned.
struct FloatTensor {
    std::vector<std::int64_t> shape;
    std::vector<float> values;
};

class OnnxSession {
public:
    // Throws EngineError when the runtime cannot be loaded or the network cannot be built from
    // `model` (the ONNX file's contents).
    OnnxSession(const std::string& runtimePath, const std::vector<unsigned char>& model);
    ~OnnxSession();
    OnnxSession(const OnnxSession&) = delete;
    OnnxSession& operator=(const OnnxSession&) = delete;

    // Runs the network on its one float input, of `shape` (`input` holds its values); every
    // output in the model's order. Throws EngineError when the run fails.
    std::vector<FloatTensor> run(const float* input, const std::vector<std::int64_t>& shape) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vn
