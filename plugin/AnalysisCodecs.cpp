#include "plugin/AnalysisCodecs.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "blocks are copied as raw little-endian elements");

FlatFaceLists flattenFaceLists(const std::vector<std::vector<double>>& lists) {
    FlatFaceLists flat;
    flat.counts.reserve(lists.size());
    for (const auto& list : lists) {
        flat.counts.push_back(static_cast<std::int64_t>(list.size()));
        flat.values.insert(flat.values.end(), list.begin(), list.end());
    }
    return flat;
}

std::vector<std::vector<double>> splitFaceLists(const std::vector<std::int64_t>& counts,
                                                const std::vector<double>& values) {
    std::vector<std::vector<double>> lists;
    lists.reserve(counts.size());
    std::size_t start = 0;
    for (std::int64_t count : counts) {
        if (count < 0 || static_cast<std::uint64_t>(count) > values.size() - start) return {};
        const auto end = start + static_cast<std::size_t>(count);
        lists.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(start),
                           values.begin() + static_cast<std::ptrdiff_t>(end));
        start = end;
    }
    return lists;
}

namespace {
template <class T>
std::vector<T> elementsOf(const NSData& data) {
    std::vector<T> out(data.size() / 8);
    if (!out.empty()) std::memcpy(out.data(), data.data(), out.size() * 8);
    return out;
}

template <class T>
NSData bytesOf(const std::vector<T>& values) {
    NSData out(values.size() * 8);
    if (!out.empty()) std::memcpy(out.data(), values.data(), out.size());
    return out;
}
}  // namespace

std::vector<double> arrayFromData(const NSData& data) { return elementsOf<double>(data); }
std::vector<std::int64_t> intArrayFromData(const NSData& data) { return elementsOf<std::int64_t>(data); }
NSData dataFromArray(const std::vector<double>& values) { return bytesOf(values); }
NSData dataFromArray(const std::vector<std::int64_t>& values) { return bytesOf(values); }
