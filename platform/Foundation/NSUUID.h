// Universally unique identifiers (random, version 4): compared and hashed by value, shown in the
// platform's upper-case text form.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

class NSUUID {
public:
    // A new random identifier.
    NSUUID() {
        thread_local std::mt19937_64 generator{std::random_device{}()};
        for (int half = 0; half < 2; ++half) {
            const std::uint64_t v = generator();
            for (int i = 0; i < 8; ++i) bytes_[half * 8 + i] = std::uint8_t(v >> (8 * i));
        }
        bytes_[6] = std::uint8_t((bytes_[6] & 0x0f) | 0x40);
        bytes_[8] = std::uint8_t((bytes_[8] & 0x3f) | 0x80);
    }

    std::string UUIDString() const {
        char text[37];
        const auto& b = bytes_;
        std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                      b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
        return text;
    }

    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
    bool operator==(const NSUUID&) const = default;
    auto operator<=>(const NSUUID&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

template <>
struct std::hash<NSUUID> {
    std::size_t operator()(const NSUUID& id) const noexcept {
        std::size_t h = 0;
        for (std::uint8_t b : id.bytes()) h = h * 131 + b;
        return h;
    }
};
