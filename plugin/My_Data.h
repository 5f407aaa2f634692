// Format version of the stored analysis (the value of "Face_version").
#pragma once

#include <cstdint>

#include "Foundation/NSObject.h"

class My_Data : public NSObject {
public:
    explicit My_Data(std::int64_t version) : version(version) {}
    std::int64_t version;
};
