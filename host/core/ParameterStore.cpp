/*
 * Keeps each declared parameter as an entry holding a definition, a keyframe track and a change
 * counter, keyed by identifier. Alongside sit a list of identifiers in declaration order and a
 * stack of open sub-groups. Readers take a shared lock on one mutex and writers an exclusive one.
 * Every write of a value passes through the definition's conform. Each write of a value or
 * keyframe bumps the entry's counter, which changeCount reports. snapshot and restore carry all
 * valued parameters out and back in declaration order, and restore checks every state before it
 * changes any.
 */
#include "host/core/ParameterStore.h"

#include <mutex>

#include "Foundation/NSLog.h"

ParameterStore::Entry* ParameterStore::find(FxParameterID parameterID) {
    auto it = entries_.find(parameterID);
    return it == entries_.end() ? nullptr : &it->second;
}

const ParameterStore::Entry* ParameterStore::find(FxParameterID parameterID) const {
    auto it = entries_.find(parameterID);
    return it == entries_.end() ? nullptr : &it->second;
}

bool ParameterStore::add(ParameterDefinition definition) {
    // The default is conformed before locking because that uses only the definition. A slider
    // default of 150 in 0..100 is stored as 100, and a popup default with no matching entry
    // refuses the whole declaration.
    if (hasValue(definition.kind)) {
        auto conformed = definition.conform(definition.defaultValue);
        if (!conformed) return false;
        definition.defaultValue = *conformed;
    }
    std::unique_lock lock(mutex_);
    if (entries_.count(definition.parameterID)) return false;
    // A parameter belongs to the innermost group open when it is declared, or to 0 when none is
    // open.
    definition.group = openGroups_.empty() ? 0 : openGroups_.back();
    const FxParameterID id = definition.parameterID;
    KeyframeTrack track(definition.defaultValue, interpolatesLinearly(definition.kind));
    entries_.emplace(id, Entry{std::move(definition), std::move(track)});
    // order_ and entries_ grow together here and nothing removes from either, so every ID in
    // order_ has an entry.
    order_.push_back(id);
    return true;
}

bool ParameterStore::startGroup(const std::string& name, FxParameterID parameterID, FxParameterFlags flags) {
    ParameterDefinition group;
    group.parameterID = parameterID;
    group.name = name;
    group.kind = ParameterKind::Group;
    group.flags = flags;
    // The group is added before it is pushed, so it records the group that encloses it, not
    // itself. Parameters declared afterwards get its ID, and a taken ID leaves the stack
    // untouched.
    if (!add(std::move(group))) return false;
    std::unique_lock lock(mutex_);
    openGroups_.push_back(parameterID);
    return true;
}

bool ParameterStore::endGroup() {
    std::unique_lock lock(mutex_);
    // NO when endGroup has been called more times than startGroup.
    if (openGroups_.empty()) return false;
    openGroups_.pop_back();
    return true;
}

std::optional<ParameterDefinition> ParameterStore::definition(FxParameterID parameterID) const {
    std::shared_lock lock(mutex_);
    const Entry* e = find(parameterID);
    if (!e) return std::nullopt;
    return e->definition;
}

std::optional<ParameterKind> ParameterStore::kind(FxParameterID parameterID) const {
    std::shared_lock lock(mutex_);
    const Entry* e = find(parameterID);
    if (!e) return std::nullopt;
    return e->definition.kind;
}

std::optional<FxParameterFlags> ParameterStore::flags(FxParameterID parameterID) const {
    std::shared_lock lock(mutex_);
    const Entry* e = find(parameterID);
    if (!e) return std::nullopt;
    return e->definition.flags;
}

std::vector<ParameterDefinition> ParameterStore::definitions() const {
    std::shared_lock lock(mutex_);
    std::vector<ParameterDefinition> out;
    out.reserve(order_.size());
    for (FxParameterID id : order_) out.push_back(find(id)->definition);
    return out;
}

bool ParameterStore::setFlags(FxParameterID parameterID, FxParameterFlags flags) {
    std::unique_lock lock(mutex_);
    Entry* e = find(parameterID);
    if (!e) return false;
    e->definition.flags = flags;
    return true;
}

std::optional<ParameterValue> ParameterStore::valueAt(FxParameterID parameterID, CMTime time) const {
    std::shared_lock lock(mutex_);
    const Entry* e = find(parameterID);
    if (!e || !hasValue(e->definition.kind)) return std::nullopt;
    return e->track.valueAt(time);
}

bool ParameterStore::setValue(FxParameterID parameterID, const ParameterValue& value, CMTime time) {
    std::unique_lock lock(mutex_);
    Entry* e = find(parameterID);
    if (!e || !hasValue(e->definition.kind)) return false;
    auto conformed = e->definition.conform(value);
    if (!conformed) return false;
    // A value lands as a keyframe only on a track that already has keyframes; otherwise it
    // replaces the constant. So the first keyframe must come from setKeyframe or restore.
    if (e->track.hasKeyframes() && e->definition.isAnimatable() && CMTIME_IS_NUMERIC(time))
        e->track.setKeyframe(time, std::move(*conformed));
    else
        e->track.setConstant(std::move(*conformed));
    ++e->changes;
    return true;
}

std::uint64_t ParameterStore::changeCount(FxParameterID parameterID) const {
    std::shared_lock lock(mutex_);
    const Entry* e = find(parameterID);
    return e ? e->changes : 0;
}

bool ParameterStore::setKeyframe(FxParameterID parameterID, CMTime time, const ParameterValue& value) {
    // Checked before locking, so invalid, indefinite or infinite times never become keyframes.
    if (!CMTIME_IS_NUMERIC(time)) return false;
    std::unique_lock lock(mutex_);
    Entry* e = find(parameterID);
    if (!e || !e->definition.isAnimatable()) return false;
    auto conformed = e->definition.conform(value);
    if (!conformed) return false;
    e->track.setKeyframe(time, std::move(*conformed));
    ++e->changes;
    return true;
}

bool ParameterStore::clearKeyframes(FxParameterID parameterID) {
    std::unique_lock lock(mutex_);
    Entry* e = find(parameterID);
    if (!e || !hasValue(e->definition.kind)) return false;
    // From now on valueAt falls back to the constant, which is the last constant set, not the
    // value of any cleared keyframe.
    e->track.clearKeyframes();
    ++e->changes;
    return true;
}

std::optional<SEL> ParameterStore::action(FxParameterID parameterID) const {
    std::shared_lock lock(mutex_);
    const Entry* e = find(parameterID);
    // Only push buttons have an action; every other kind gives nothing.
    if (!e || e->definition.kind != ParameterKind::PushButton) return std::nullopt;
    return e->definition.action;
}

std::vector<ParameterState> ParameterStore::snapshot() const {
    std::shared_lock lock(mutex_);
    std::vector<ParameterState> out;
    for (FxParameterID id : order_) {
        const Entry& e = *find(id);
        // Buttons and groups are left out, so a restore from a snapshot never meets them.
        if (!hasValue(e.definition.kind)) continue;
        out.push_back({e.definition, e.track.constantValue(), e.track.keyframes()});
    }
    return out;
}

namespace {
std::optional<std::string> valueProblem(const ParameterDefinition& d, const ParameterValue& v) {
    if (auto reason = d.rejectionReason(v)) return reason;
    // Catches values that pass rejectionReason but would change on storing: a toggle saved as 0.5
    // conforms to 1 and is refused.
    if (d.conform(v) != v) return std::string("not a value of its kind");
    return std::nullopt;
}
}  // namespace

bool ParameterStore::restore(const std::vector<ParameterState>& states, std::string* error) {
    auto fail = [&](FxParameterID id, const std::string& why) {
        if (error) *error = stringWithFormat("parameter %u: %s", id, why.c_str());
        return false;
    };
    // One lock covers the whole call. The first pass checks every state and any failure returns
    // before the second pass, so a bad state leaves every parameter as it was. The error then
    // reads like "parameter 7: has no value".
    std::unique_lock lock(mutex_);
    for (const ParameterState& s : states) {
        const FxParameterID id = s.definition.parameterID;
        const Entry* e = find(id);
        if (!e) return fail(id, "the effect declares no such parameter");
        const ParameterDefinition& d = e->definition;
        if (d.kind != s.definition.kind)
            return fail(id, stringWithFormat("is a %s parameter, not %s", parameterKindName(d.kind).data(),
                                             parameterKindName(s.definition.kind).data()));
        if (!hasValue(d.kind)) return fail(id, "has no value");
        if (auto why = valueProblem(d, s.value)) return fail(id, *why);
        if (!s.keyframes.empty() && !d.isAnimatable()) return fail(id, "cannot have keyframes");
        for (const Keyframe& k : s.keyframes) {
            if (!CMTIME_IS_NUMERIC(k.time)) return fail(id, "a keyframe time is not a valid time");
            if (auto why = valueProblem(d, k.value)) return fail(id, "keyframe: " + *why);
        }
    }
    // Every ID was found in the first pass and the lock is still held, so find cannot return null;
    // if an ID appears twice, the later state wins.
    for (const ParameterState& s : states) {
        Entry& e = *find(s.definition.parameterID);
        // Only the flags are taken from the saved definition; the name, range and entries stay as
        // declared.
        e.definition.flags = s.definition.flags;
        e.track.setConstant(s.value);
        e.track.clearKeyframes();
        // setKeyframe keeps the track sorted whatever order the saved keyframes come in, and
        // keyframes at the same time collapse to the later one.
        for (const Keyframe& k : s.keyframes) e.track.setKeyframe(k.time, k.value);
        ++e.changes;
    }
    return true;
}
