// A mutual-exclusion lock with the platform's NSLock semantics: not recursive; unlocking from a
// thread that does not hold it is a programming error. Satisfies Lockable for std::lock_guard.
#pragma once

#include <mutex>

class NSLock {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool tryLock() { return mutex_.try_lock(); }
    bool try_lock() { return tryLock(); }

private:
    std::mutex mutex_;
};
