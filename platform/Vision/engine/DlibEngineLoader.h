// Finds and loads the dlib engine module built for a CPU level (DlibEngineModule.h). The modules
// lie next to the program (an installed bundle keeps them beside its executable) or in the
// build's module folder.
#pragma once

#include <string>
#include <vector>

#include "Vision/engine/CpuLevel.h"
#include "Vision/engine/DlibEngineModule.h"

namespace vn {

// The module's file name: vexilo-dlib-portable.so, vexilo-dlib-x86-64-v3.so.
std::string dlibModuleFileName(CpuLevel level);

// Where the modules are looked for, in order: the running program's folder, then the build's.
std::vector<std::string> dlibModuleFolders();

// The factory of the module of `level` in the first of `folders` that holds it. Throws
// EnginesUnavailable when no folder holds it, or it cannot be loaded or is not a module of this
// build.
const DlibEngineFactory& loadDlibEngines(CpuLevel level, const std::vector<std::string>& folders);

// The module that this machine runs (currentCpuLevel), from dlibModuleFolders.
const DlibEngineFactory& dlibEngines();

}  // namespace vn
