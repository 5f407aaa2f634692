// The state-block reader on arbitrary bytes: never reads outside the block, segments fit it.
#include <cstdint>
#include <cstdlib>

#include "plugin/PluginStateData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const PluginStateContents contents = decodePluginState(NSData(data, data + size));
    const std::size_t carried = contents.faces.size() * 8 + contents.text.size() + contents.landmarks.size() * 8;
    if (carried > size || (!contents.record && carried != 0)) std::abort();
    if (!isValidUtf8(contents.text)) std::abort();
    return 0;
}
