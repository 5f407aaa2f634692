// The system log and the console: NSLog writes one line to standard error, Print one line to
// standard output. Both are whole-line writes, safe from any thread.
#pragma once

#include <string>

void NSLog(const std::string& message);
void Print(const std::string& line);

// printf-style formatting into a string (the platform's stringWithFormat: without %@).
std::string stringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
