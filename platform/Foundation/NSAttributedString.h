// An immutable string with text attributes. Only attribute-free strings are made here: they
// draw in the platform's default font (12-point sans serif), black.
#pragma once

#include <string>

class NSAttributedString {
public:
    NSAttributedString() = default;
    // initWithString: — UTF-8 text, no attributes.
    explicit NSAttributedString(std::string string) : string_(std::move(string)) {}

    const std::string& string() const { return string_; }
    std::size_t length() const { return string_.size(); }

private:
    std::string string_;
};
