// Parser of the platform's ".strings" tables: "key" = "value"; pairs with /* */ and // comments,
// in UTF-8 or UTF-16 (with byte-order mark). Malformed input stops the parse at the fault and
// keeps the pairs read before it.
#pragma once

#include <map>
#include <string>

std::map<std::string, std::string> parseStringsFile(const std::string& bytes);
