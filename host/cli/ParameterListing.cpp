#include "host/cli/ParameterListing.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "host/cli/ParameterText.h"

namespace {
// Columns line up by characters, not bytes, so names in any script stay aligned.
std::size_t characters(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

using Row = std::array<std::string, 6>;
}  // namespace

void printParameterTable(const ParameterStore& store, std::FILE* out) {
    std::vector<Row> rows{{"ID", "Name", "Kind", "Value", "Takes", "Shown"}};
    for (const ParameterDefinition& d : store.definitions()) {
        const auto value = store.valueAt(d.parameterID, kCMTimeZero);
        const bool person = isSettable(d);
        rows.push_back({std::to_string(d.parameterID), std::string(d.group ? "  " : "") + d.name,
                        std::string(parameterKindName(d.kind)), value ? formatValue(d, *value) : "",
                        person ? describeChoices(d) : "", d.isHidden() ? "hidden" : "yes"});
    }
    std::array<std::size_t, 6> width{};
    for (const Row& r : rows)
        for (std::size_t c = 0; c < r.size(); ++c) width[c] = std::max(width[c], characters(r[c]));
    for (const Row& r : rows) {
        std::string line;
        for (std::size_t c = 0; c < r.size(); ++c) {
            line += r[c];
            if (c + 1 < r.size()) line += std::string(width[c] - characters(r[c]) + 2, ' ');
        }
        std::fprintf(out, "%s\n", line.c_str());
    }
}
