#include "host/cli/ParameterText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "Foundation/NSLog.h"
#include "host/cli/CommandLine.h"

namespace {
std::string lowered(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::optional<double> number(const std::string& text) {
    const std::string t = trimmed(text);
    if (t.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::string formatNumber(double v) { return stringWithFormat("%g", v); }

std::string label(const ParameterDefinition& d) {
    return stringWithFormat("%u (%s)", d.parameterID, d.name.c_str());
}

const ParameterDefinition& resolve(const std::string& name, const std::vector<ParameterDefinition>& parameters) {
    std::vector<const ParameterDefinition*> found;
    for (const auto& d : parameters)
        if (std::to_string(d.parameterID) == name || lowered(d.name) == lowered(name)) found.push_back(&d);
    if (found.size() == 1) return *found.front();
    std::string list;
    for (const ParameterDefinition* d : found) list += (list.empty() ? "" : ", ") + std::to_string(d->parameterID);
    if (found.size() > 1) throw UsageError("'" + name + "' names several parameters; use one of the identifiers " + list);
    for (const auto& d : parameters)
        if (isSettable(d)) list += (list.empty() ? "" : ", ") + label(d);
    throw UsageError("unknown parameter '" + name + "'; parameters: " + list);
}

std::vector<double> numberList(const std::string& text) {
    std::vector<double> out;
    std::size_t start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        auto v = number(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!v) return {};
        out.push_back(*v);
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

std::optional<ParameterValue> valueFor(const ParameterDefinition& d, const std::string& text) {
    switch (d.kind) {
    case ParameterKind::Toggle: {
        const std::string t = lowered(trimmed(text));
        for (const char* on : {"1", "on", "true", "yes"})
            if (t == on) return ParameterValue::number(1);
        for (const char* off : {"0", "off", "false", "no"})
            if (t == off) return ParameterValue::number(0);
        return std::nullopt;
    }
    case ParameterKind::Popup: {
        for (std::size_t i = 0; i < d.menuEntries.size(); ++i)
            if (lowered(d.menuEntries[i]) == lowered(trimmed(text))) return ParameterValue::number(double(i));
        auto v = number(text);
        if (!v) return std::nullopt;
        return ParameterValue::number(*v);
    }
    case ParameterKind::IntSlider:
    case ParameterKind::FloatSlider: {
        auto v = number(text);
        if (!v) return std::nullopt;
        return ParameterValue::number(*v);
    }
    case ParameterKind::PercentSlider: {
        const std::string t = trimmed(text);
        const bool percent = !t.empty() && t.back() == '%';
        auto v = number(percent ? t.substr(0, t.size() - 1) : t);
        if (!v) return std::nullopt;
        return ParameterValue::number(percent ? *v / 100 : *v);
    }
    case ParameterKind::Point: {
        auto n = numberList(text);
        if (n.size() != 2) return std::nullopt;
        return ParameterValue::point(n[0], n[1]);
    }
    case ParameterKind::Color: {
        auto n = numberList(text);
        if (n.size() != 3 || std::any_of(n.begin(), n.end(), [](double c) { return c < 0 || c > 1; }))
            return std::nullopt;
        return ParameterValue::color(n[0], n[1], n[2]);
    }
    case ParameterKind::String:
        return ParameterValue::string(text);
    default:
        return std::nullopt;
    }
}
}  // namespace

bool isSettable(const ParameterDefinition& d) {
    // A popup with one entry is a separator: there is nothing to choose.
    if (d.kind == ParameterKind::Popup) return d.menuEntries.size() > 1;
    return hasValue(d.kind) && d.kind != ParameterKind::Custom;
}

ParameterAssignment parseAssignment(const std::string& text, const std::vector<ParameterDefinition>& parameters) {
    const auto equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw UsageError("--param takes NAME=VALUE, not '" + text + "'");
    const ParameterDefinition& d = resolve(trimmed(text.substr(0, equals)), parameters);
    if (!isSettable(d)) throw UsageError("parameter " + label(d) + " cannot be set");
    const std::string valueText = text.substr(equals + 1);
    auto value = valueFor(d, valueText);
    std::optional<std::string> problem;
    if (value) problem = d.rejectionReason(*value);
    if (!value || problem)
        throw UsageError("bad value '" + valueText + "' for " + label(d) + (problem ? " (" + *problem + ")" : "") +
                         "; it takes " + describeChoices(d));
    return {d.parameterID, *value};
}

std::string formatValue(const ParameterDefinition& d, const ParameterValue& v) {
    switch (d.kind) {
    case ParameterKind::Toggle:
        return v.numbers[0] != 0 ? "on" : "off";
    case ParameterKind::Popup: {
        const auto i = static_cast<std::size_t>(v.numbers[0]);
        return std::to_string(i) + (i < d.menuEntries.size() ? " (" + d.menuEntries[i] + ")" : "");
    }
    case ParameterKind::Point:
        return formatNumber(v.numbers[0]) + "," + formatNumber(v.numbers[1]);
    case ParameterKind::Color:
        return formatNumber(v.numbers[0]) + "," + formatNumber(v.numbers[1]) + "," + formatNumber(v.numbers[2]);
    case ParameterKind::String:
        return "\"" + v.text + "\"";
    case ParameterKind::Custom: {
        if (auto dict = v.custom.get<NSDictionary>()) return dict->empty() ? "(empty)" : stringWithFormat("(%zu keys)", dict->size());
        return "(set)";
    }
    case ParameterKind::PushButton:
    case ParameterKind::Group:
        return "";
    default:
        return formatNumber(v.numbers[0]);
    }
}

std::string describeChoices(const ParameterDefinition& d) {
    switch (d.kind) {
    case ParameterKind::Toggle:
        return "on or off";
    case ParameterKind::Popup: {
        std::string list;
        for (std::size_t i = 0; i < d.menuEntries.size(); ++i)
            list += (i ? ", " : "") + std::to_string(i) + " " + d.menuEntries[i];
        return list;
    }
    case ParameterKind::IntSlider:
        return "a whole number from " + formatNumber(d.minimum) + " to " + formatNumber(d.maximum);
    case ParameterKind::FloatSlider:
    case ParameterKind::PercentSlider:
        return "a number from " + formatNumber(d.minimum) + " to " + formatNumber(d.maximum);
    case ParameterKind::Point:
        return "x,y";
    case ParameterKind::Color:
        return "r,g,b from 0 to 1";
    case ParameterKind::String:
        return "any text";
    default:
        return "nothing";
    }
}
