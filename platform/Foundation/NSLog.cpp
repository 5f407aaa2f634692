#include "Foundation/NSLog.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>

namespace {
std::mutex& consoleMutex() {
    static std::mutex m;
    return m;
}

void writeLine(std::ostream& stream, const std::string& text) {
    std::lock_guard<std::mutex> guard(consoleMutex());
    stream << text << '\n';
    stream.flush();
}
}  // namespace

void NSLog(const std::string& message) { writeLine(std::cerr, message); }

void Print(const std::string& line) { writeLine(std::cout, line); }

std::string stringWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(out.data(), out.size() + 1, format, args);
    va_end(args);
    return out;
}
