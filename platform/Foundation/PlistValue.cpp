#include "Foundation/PlistValue.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

bool NSNumber::boolValue() const {
    return std::visit([](auto v) { return v != 0; }, value_);
}

std::int64_t NSNumber::longLongValue() const {
    if (const double* d = std::get_if<double>(&value_)) {
        if (std::isnan(*d)) return 0;
        if (*d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
        if (*d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(*d);
    }
    return std::visit([](auto v) { return static_cast<std::int64_t>(v); }, value_);
}

double NSNumber::doubleValue() const {
    return std::visit([](auto v) { return static_cast<double>(v); }, value_);
}

namespace {

std::string quoted(const std::string& s) {
    bool plain = !s.empty();
    for (unsigned char c : s) {
        if (!(std::isalnum(c) || c == '_' || c == '.' || c >= 0x80)) plain = false;
    }
    if (plain) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') { out += "\\n"; continue; }
        out += c;
    }
    return out + "\"";
}

std::string numberText(const NSNumber& n) {
    if (n.isBool()) return n.boolValue() ? "1" : "0";
    if (n.isInteger()) return std::to_string(n.longLongValue());
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", n.doubleValue());
    return buf;
}

std::string dataText(const NSData& d) {
    std::string out = "{length = " + std::to_string(d.size()) + ", bytes = 0x";
    const std::size_t shown = d.size() <= 24 ? d.size() : 8;
    char hex[3];
    for (std::size_t i = 0; i < shown; ++i) {
        std::snprintf(hex, sizeof hex, "%02x", d[i]);
        out += hex;
    }
    if (shown < d.size()) {
        out += " ... ";
        for (std::size_t i = d.size() - 8; i < d.size(); ++i) {
            std::snprintf(hex, sizeof hex, "%02x", d[i]);
            out += hex;
        }
    }
    return out + "}";
}

void describe(const PlistValue& v, int depth, std::string& out) {
    const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
    const std::string inner(static_cast<std::size_t>(depth + 1) * 4, ' ');
    if (v.is<NSNull>()) {
        out += "<null>";
    } else if (auto n = v.get<NSNumber>()) {
        out += numberText(*n);
    } else if (auto s = v.get<std::string>()) {
        out += quoted(*s);
    } else if (auto d = v.get<NSData>()) {
        out += dataText(*d);
    } else if (auto a = v.get<NSArray>()) {
        out += "(\n";
        for (std::size_t i = 0; i < a->size(); ++i) {
            out += inner;
            describe((*a)[i], depth + 1, out);
            out += i + 1 < a->size() ? ",\n" : "\n";
        }
        out += indent + ")";
    } else if (auto m = v.get<NSDictionary>()) {
        out += "{\n";
        for (const auto& [key, value] : *m) {
            out += inner + quoted(key) + " = ";
            describe(value, depth + 1, out);
            out += ";\n";
        }
        out += indent + "}";
    }
}

}  // namespace

std::string PlistValue::description() const {
    std::string out;
    describe(*this, 0, out);
    return out;
}
