// Base of reference-counted objects that the platform or a host calls back. Objects live in
// std::shared_ptr; protocols are abstract classes that an object adopts beside this base.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class NSObject : public std::enable_shared_from_this<NSObject> {
public:
    virtual ~NSObject() = default;
};

// A method name and the call it makes (the platform's selector bound to its target).
struct SEL {
    std::string name;
    std::function<void()> invoke;
};

// An error out-value: domain, code and the text shown to the user.
struct NSError {
    std::string domain;
    std::int64_t code = 0;
    std::string localizedDescription;
};
