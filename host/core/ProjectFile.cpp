#include "host/core/ProjectFile.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "CoreMedia/CMTime.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPropertyListSerialization.h"

namespace {
constexpr const char* kFormat = "Vexilo Host Project";
constexpr std::int64_t kFormatVersion = 1;

PlistValue reals(const ParameterValue& v, int count) {
    NSArray a;
    for (int i = 0; i < count; ++i) a.emplace_back(v.numbers[i]);
    return a;
}

PlistValue encodeValue(ParameterKind kind, const ParameterValue& v) {
    switch (kind) {
    case ParameterKind::Toggle:
        return v.numbers[0] != 0;
    case ParameterKind::Popup:
    case ParameterKind::IntSlider:
        return static_cast<std::int64_t>(v.numbers[0]);
    case ParameterKind::Point:
    case ParameterKind::Color:
        return reals(v, numberCount(kind));
    case ParameterKind::String:
        return v.text;
    case ParameterKind::Custom:
        return v.custom;
    default:
        return v.numbers[0];
    }
}

std::optional<double> numberIn(const PlistValue& p, bool wantBool) {
    const NSNumber* n = p.get<NSNumber>();
    if (!n || n->isBool() != wantBool) return std::nullopt;
    return n->doubleValue();
}

// The value of a kind from its project form; nothing when the form does not fit the kind.
std::optional<ParameterValue> decodeValue(ParameterKind kind, const PlistValue& p) {
    switch (kind) {
    case ParameterKind::Toggle:
        if (auto b = numberIn(p, true)) return ParameterValue::number(*b);
        return std::nullopt;
    case ParameterKind::Popup:
    case ParameterKind::IntSlider:
    case ParameterKind::FloatSlider:
    case ParameterKind::PercentSlider:
        if (auto d = numberIn(p, false)) return ParameterValue::number(*d);
        return std::nullopt;
    case ParameterKind::Point:
    case ParameterKind::Color: {
        const NSArray* a = p.get<NSArray>();
        if (!a || a->size() != static_cast<std::size_t>(numberCount(kind))) return std::nullopt;
        ParameterValue v;
        for (std::size_t i = 0; i < a->size(); ++i) {
            auto d = numberIn((*a)[i], false);
            if (!d) return std::nullopt;
            v.numbers[i] = *d;
        }
        return v;
    }
    case ParameterKind::String:
        if (auto s = p.get<std::string>()) return ParameterValue::string(*s);
        return std::nullopt;
    case ParameterKind::Custom:
        return ParameterValue::customValue(p);
    default:
        return std::nullopt;
    }
}

struct Decoder {
    const ParameterStore& store;
    std::string* error;

    bool fail(const std::string& why) const {
        if (error) *error = why;
        return false;
    }

    bool parameter(const PlistValue& item, std::size_t index, ParameterState* out) const {
        const std::string where = stringWithFormat("parameter entry %zu", index + 1);
        const NSDictionary* d = item.get<NSDictionary>();
        if (!d) return fail(where + " is not a dictionary");
        const NSNumber* id = valueForKey<NSNumber>(*d, "ID");
        const std::string* kindName = valueForKey<std::string>(*d, "Kind");
        const NSNumber* flags = valueForKey<NSNumber>(*d, "Flags");
        if (!id || !id->isInteger() || id->longLongValue() < 0 || id->longLongValue() > UINT32_MAX)
            return fail(where + " has no valid ID");
        const auto parameterID = static_cast<FxParameterID>(id->longLongValue());
        const std::string named = stringWithFormat("parameter %u", parameterID);
        auto kind = kindName ? parameterKindNamed(*kindName) : std::nullopt;
        if (!kind || !hasValue(*kind)) return fail(named + " has no valid Kind");
        if (!flags || !flags->isInteger() || flags->longLongValue() < 0 || flags->longLongValue() > UINT32_MAX)
            return fail(named + " has no valid Flags");
        auto declared = store.definition(parameterID);
        if (!declared) return fail(named + " is not a parameter of this effect");
        if (declared->kind != *kind)
            return fail(named + " is a " + std::string(parameterKindName(declared->kind)) +
                        " parameter in this effect, not " + *kindName);

        out->definition = *declared;
        out->definition.kind = *kind;
        out->definition.flags = static_cast<FxParameterFlags>(flags->longLongValue());
        auto it = d->find("Value");
        auto value = it == d->end() ? std::nullopt : decodeValue(*kind, it->second);
        if (!value) return fail(named + " has no valid Value for a " + std::string(parameterKindName(*kind)));
        out->value = std::move(*value);

        out->keyframes.clear();
        auto k = d->find("Keyframes");
        if (k == d->end()) return true;
        const NSArray* keys = k->second.get<NSArray>();
        if (!keys) return fail(named + ": Keyframes is not a list");
        for (const PlistValue& key : *keys) {
            const NSDictionary* kd = key.get<NSDictionary>();
            const NSDictionary* time = kd ? valueForKey<NSDictionary>(*kd, "Time") : nullptr;
            auto kv = kd && kd->count("Value") ? decodeValue(*kind, kd->at("Value")) : std::nullopt;
            if (!time || !kv) return fail(named + " has a damaged keyframe");
            out->keyframes.push_back({CMTimeMakeFromDictionary(*time), std::move(*kv)});
        }
        return true;
    }
};
}  // namespace

NSDictionary projectDictionary(const ParameterStore& store, const std::string& effectClass) {
    NSArray parameters;
    for (const ParameterState& s : store.snapshot()) {
        const ParameterDefinition& d = s.definition;
        if (d.flags & kFxParameterFlag_DONT_SAVE) continue;
        NSDictionary p{
            {"ID", static_cast<std::int64_t>(d.parameterID)},
            {"Kind", std::string(parameterKindName(d.kind))},
            {"Flags", static_cast<std::int64_t>(d.flags)},
            {"Value", encodeValue(d.kind, s.value)},
        };
        if (!s.keyframes.empty()) {
            NSArray keys;
            for (const Keyframe& k : s.keyframes)
                keys.emplace_back(
                    NSDictionary{{"Time", CMTimeCopyAsDictionary(k.time)}, {"Value", encodeValue(d.kind, k.value)}});
            p.emplace("Keyframes", std::move(keys));
        }
        parameters.emplace_back(std::move(p));
    }
    return NSDictionary{
        {"Format", kFormat},
        {"FormatVersion", kFormatVersion},
        {"EffectClass", effectClass},
        {"Parameters", std::move(parameters)},
    };
}

bool applyProjectDictionary(const PlistValue& project, const std::string& effectClass, ParameterStore& store,
                            std::string* error) {
    Decoder decode{store, error};
    const NSDictionary* top = project.get<NSDictionary>();
    const std::string* format = top ? valueForKey<std::string>(*top, "Format") : nullptr;
    if (!format || *format != kFormat) return decode.fail("not a Vexilo project");
    const NSNumber* version = valueForKey<NSNumber>(*top, "FormatVersion");
    if (!version || !version->isInteger() || version->longLongValue() != kFormatVersion)
        return decode.fail("unsupported project format version");
    const std::string* cls = valueForKey<std::string>(*top, "EffectClass");
    if (!cls) return decode.fail("the project names no effect");
    if (*cls != effectClass) return decode.fail("the project is for the effect " + *cls + ", not " + effectClass);
    const NSArray* parameters = valueForKey<NSArray>(*top, "Parameters");
    if (!parameters) return decode.fail("the project has no parameter list");

    std::vector<ParameterState> states(parameters->size());
    for (std::size_t i = 0; i < parameters->size(); ++i)
        if (!decode.parameter((*parameters)[i], i, &states[i])) return false;
    return store.restore(states, error);
}

bool saveProject(const std::string& path, const ParameterStore& store, const std::string& effectClass,
                 std::string* error) {
    std::string why;
    if (NSPropertyListSerialization::writePropertyList(projectDictionary(store, effectClass), path,
                                                       NSPropertyListFormat::XML, &why))
        return true;
    if (error) *error = "cannot save the project " + path + ": " + why;
    return false;
}

bool loadProject(const std::string& path, ParameterStore& store, const std::string& effectClass,
                 std::string* error) {
    std::string why;
    auto project = NSPropertyListSerialization::propertyListWithContentsOfFile(path, &why);
    if (!project) {
        if (error) *error = "cannot read the project " + path + ": " + why;
        return false;
    }
    if (applyProjectDictionary(*project, effectClass, store, &why)) return true;
    if (error) *error = "cannot load the project " + path + ": " + why;
    return false;
}
