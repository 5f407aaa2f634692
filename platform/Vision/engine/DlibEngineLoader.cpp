/*
 * Finds the module file named for a CPU level by trying each folder in order, loads the first
 * match and asks its exported entry for the factory. dlibEngines feeds currentCpuLevel and
 * dlibModuleFolders into loadDlibEngines, so each call runs the search again.
 */
#include "Vision/engine/DlibEngineLoader.h"

#include <dlfcn.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace vn {

std::string dlibModuleFileName(CpuLevel level) {
    return level == CpuLevel::X86_64_V3 ? "vexilo-dlib-x86-64-v3.so" : "vexilo-dlib-portable.so";
}

std::vector<std::string> dlibModuleFolders() {
    std::vector<std::string> folders;
    std::error_code ec;
    // Reads the Linux link to the running executable; on failure the program's folder is left out.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) folders.push_back(program.parent_path().string());
    // The build folder is added unless it is the program's own folder, so no folder is searched
    // twice. An error in equivalent counts as "not the same", and the folder is added.
    if (folders.empty() || !fs::equivalent(folders.front(), VEXILO_DLIB_MODULES_DIR, ec))
        folders.push_back(VEXILO_DLIB_MODULES_DIR);
    return folders;
}

const DlibEngineFactory& loadDlibEngines(CpuLevel level, const std::vector<std::string>& folders) {
    const std::string name = dlibModuleFileName(level);
    std::string searched;
    for (const std::string& folder : folders) {
        const std::string path = (fs::path(folder) / name).string();
        std::error_code ec;
        // A folder without the file is noted for the error message, and the search moves on.
        if (!fs::is_regular_file(path, ec)) {
            searched += (searched.empty() ? "" : ", ") + folder;
            continue;
        }
        // Never closed: the engines it makes live as long as the process.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* reason = dlerror();
            throw EnginesUnavailable("cannot load the face engines " + path + ": " + (reason ? reason : "unknown error"));
        }
        // A module built for another interface version exports no symbol of this name, which ends
        // in the "not a face engine module" error.
        const auto entry = reinterpret_cast<DlibEngineEntry>(dlsym(handle, kDlibEngineEntry));
        const DlibEngineFactory* factory = entry ? entry() : nullptr;
        if (!factory) throw EnginesUnavailable(path + " is not a face engine module of this build");
        return *factory;
    }
    throw EnginesUnavailable("the face engines " + name + " are missing (looked in " + searched + ")");
}

const DlibEngineFactory& dlibEngines() { return loadDlibEngines(currentCpuLevel(), dlibModuleFolders()); }

}  // namespace vn
