// Reading and writing property lists (XML and binary) with libplist. Reading never throws:
// damaged or foreign input gives nothing and a message saying what was wrong. Property lists
// have no null: NSNull is written as the string "$null", as keyed archives spell it.
#pragma once

#include <optional>
#include <string>

#include "Foundation/PlistValue.h"

enum class NSPropertyListFormat { XML, Binary };

struct NSPropertyListSerialization {
    // XML or binary bytes to a value; nothing (and *error set) when the bytes are no plist.
    static std::optional<PlistValue> propertyListWithData(const NSData& data, std::string* error = nullptr);
    static NSData dataWithPropertyList(const PlistValue& value, NSPropertyListFormat format);

    static std::optional<PlistValue> propertyListWithContentsOfFile(const std::string& path,
                                                                    std::string* error = nullptr);
    // Writes through a temporary file and a rename, so a failed write leaves the old file.
    static bool writePropertyList(const PlistValue& value, const std::string& path, NSPropertyListFormat format,
                                  std::string* error = nullptr);
};
