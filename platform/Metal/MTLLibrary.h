// Shader libraries: shared objects loaded with dlopen, functions found by name (ShaderABI.h).
// A function keeps its library loaded. Libraries and functions are immutable and may be used
// from any thread.
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSObject.h"
#include "Metal/MTLTypes.h"
#include "Metal/ShaderABI.h"

class MTLDevice;
class MTLFunction;

class MTLLibrary : public NSObject {
public:
    // Loads the shared object at path; nothing (with the reason in *error) when it cannot be
    // loaded or was built for another shader ABI.
    static std::shared_ptr<MTLLibrary> load(std::shared_ptr<MTLDevice> device, const std::string& path,
                                            NSError* error);
    ~MTLLibrary() override;

    // The function exported under name; nothing when the library has none.
    std::shared_ptr<MTLFunction> newFunctionWithName(const std::string& name);
    const std::shared_ptr<MTLDevice>& device() const { return device_; }
    const std::string& path() const { return path_; }

private:
    MTLLibrary(std::shared_ptr<MTLDevice> device, std::string path, void* handle)
        : device_(std::move(device)), path_(std::move(path)), handle_(handle) {}

    std::shared_ptr<MTLDevice> device_;
    std::string path_;
    void* handle_;
};

class MTLFunction : public NSObject {
public:
    MTLFunction(std::shared_ptr<MTLLibrary> library, std::string name, const VXShaderFunction* function)
        : library_(std::move(library)), name_(std::move(name)), function_(function) {}

    const std::string& name() const { return name_; }
    MTLFunctionType functionType() const { return function_->functionType; }
    const VXShaderFunction& shaderFunction() const { return *function_; }
    const std::shared_ptr<MTLDevice>& device() const { return library_->device(); }

private:
    std::shared_ptr<MTLLibrary> library_;
    std::string name_;
    const VXShaderFunction* function_;
};
