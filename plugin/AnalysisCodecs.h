// Codecs of the stored analysis: per-frame lists flattened to counts + values and back, and
// data blocks of little-endian 8-byte elements.
#pragma once

#include <cstdint>
#include <vector>

#include "Foundation/PlistValue.h"

struct FlatFaceLists {
    std::vector<std::int64_t> counts;
    std::vector<double> values;
};

FlatFaceLists flattenFaceLists(const std::vector<std::vector<double>>& lists);

// Inverse of flattenFaceLists. A negative count, or counts that run past the values, give an
// empty result; values after the last counted one are ignored.
std::vector<std::vector<double>> splitFaceLists(const std::vector<std::int64_t>& counts,
                                                const std::vector<double>& values);

// Elements of a block: length / 8 of them, trailing bytes ignored.
std::vector<double> arrayFromData(const NSData& data);
std::vector<std::int64_t> intArrayFromData(const NSData& data);

// The raw bytes of 8-byte elements, little-endian.
NSData dataFromArray(const std::vector<double>& values);
NSData dataFromArray(const std::vector<std::int64_t>& values);
