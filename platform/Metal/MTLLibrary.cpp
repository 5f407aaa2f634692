#include "Metal/MTLLibrary.h"

#include <dlfcn.h>
#include <link.h>

namespace {

// Whether address lies in the object behind handle (dlsym also searches its dependencies).
bool definedIn(void* handle, const void* address) {
    link_map* own = nullptr;
    Dl_info info{};
    void* extra = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &own) != 0 || !dladdr1(address, &info, &extra, RTLD_DL_LINKMAP)) return false;
    return static_cast<link_map*>(extra) == own;
}

}  // namespace

MTLLibrary::~MTLLibrary() { dlclose(handle_); }

std::shared_ptr<MTLLibrary> MTLLibrary::load(std::shared_ptr<MTLDevice> device, const std::string& path, NSError* error) {
    auto fail = [&](std::int64_t code, const std::string& text) -> std::shared_ptr<MTLLibrary> {
        if (error) *error = {MTLLibraryErrorDomain, code, text};
        return nullptr;
    };
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        return fail(MTLLibraryErrorFileNotFound, "cannot load shader library " + path + ": " + (reason ? reason : ""));
    }
    const auto* version = static_cast<const std::uint32_t*>(dlsym(handle, "vx_shader_abi_version"));
    if (!version || *version != VX_SHADER_ABI_VERSION) {
        dlclose(handle);
        return fail(MTLLibraryErrorUnsupported, "not a shader library of ABI version " +
                                                    std::to_string(VX_SHADER_ABI_VERSION) + ": " + path);
    }
    return std::shared_ptr<MTLLibrary>(new MTLLibrary(std::move(device), path, handle));
}

std::shared_ptr<MTLFunction> MTLLibrary::newFunctionWithName(const std::string& name) {
    const auto* function = static_cast<const VXShaderFunction*>(dlsym(handle_, name.c_str()));
    if (!function || !definedIn(handle_, function) || function->magic != VX_SHADER_FUNCTION_MAGIC ||
        function->functionType < MTLFunctionTypeVertex || function->functionType > MTLFunctionTypeKernel ||
        (function->functionType == MTLFunctionTypeFragment && function->fragmentOutput > VX_FRAGMENT_OUTPUT_TARGET)) {
        return nullptr;
    }
    return std::make_shared<MTLFunction>(std::static_pointer_cast<MTLLibrary>(shared_from_this()), name, function);
}
