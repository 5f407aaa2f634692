#include "Foundation/StringsFile.h"

#include <cctype>
#include <cstdint>
#include <optional>

namespace {

void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 (with byte-order mark) to UTF-8; UTF-8 input is returned without its mark.
std::string toUtf8(const std::string& bytes) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return bytes.substr(3);
    if (bytes.size() < 2 || !((b(0) == 0xFF && b(1) == 0xFE) || (b(0) == 0xFE && b(1) == 0xFF))) return bytes;
    const bool little = b(0) == 0xFF;
    std::string out;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        std::uint32_t unit = little ? (b(i) | (b(i + 1) << 8)) : ((b(i) << 8) | b(i + 1));
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t low = little ? (b(i + 2) | (b(i + 3) << 8)) : ((b(i + 2) << 8) | b(i + 3));
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        appendUtf8(out, unit);
    }
    return out;
}

class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    std::map<std::string, std::string> parse() {
        std::map<std::string, std::string> out;
        for (;;) {
            skipSpaceAndComments();
            if (pos_ >= s_.size()) break;
            auto key = token();
            if (!key) break;
            skipSpaceAndComments();
            std::string value = *key;  // "key"; alone maps the key to itself
            if (peek() == '=') {
                ++pos_;
                skipSpaceAndComments();
                auto v = token();
                if (!v) break;
                value = *v;
                skipSpaceAndComments();
            }
            if (peek() != ';') break;
            ++pos_;
            out[*key] = value;
        }
        return out;
    }

private:
    char peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }

    void skipSpaceAndComments() {
        while (pos_ < s_.size()) {
            const char c = s_[pos_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++pos_;
            } else if (s_.compare(pos_, 2, "/*") == 0) {
                const auto end = s_.find("*/", pos_ + 2);
                pos_ = end == std::string::npos ? s_.size() : end + 2;
            } else if (s_.compare(pos_, 2, "//") == 0) {
                const auto end = s_.find('\n', pos_);
                pos_ = end == std::string::npos ? s_.size() : end + 1;
            } else {
                break;
            }
        }
    }

    // A quoted string with escapes, or an unquoted word.
    std::optional<std::string> token() {
        if (peek() != '"') {
            const std::size_t start = pos_;
            while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_' ||
                                        s_[pos_] == '.' || s_[pos_] == '-'))
                ++pos_;
            if (pos_ == start) return std::nullopt;
            return s_.substr(start, pos_ - start);
        }
        ++pos_;
        std::string out;
        while (pos_ < s_.size()) {
            const char c = s_[pos_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size()) return std::nullopt;
            const char e = s_[pos_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'U':
            case 'u': {
                std::uint32_t cp = 0;
                for (int k = 0; k < 4; ++k, ++pos_) {
                    if (pos_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[pos_]))) return std::nullopt;
                    const char h = s_[pos_];
                    cp = cp * 16 + static_cast<std::uint32_t>(h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                }
                appendUtf8(out, cp);
                break;
            }
            default: out += e;
            }
        }
        return std::nullopt;  // unterminated string
    }

    const std::string& s_;
    std::size_t pos_ = 0;
};

}  // namespace

std::map<std::string, std::string> parseStringsFile(const std::string& bytes) {
    const std::string text = toUtf8(bytes);
    return Parser(text).parse();
}
