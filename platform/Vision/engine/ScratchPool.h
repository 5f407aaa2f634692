// Objects that keep scratch state while they work: each use borrows one, so uses on several
// threads never share one; they are made as threads first need them and then kept.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vn {

template <class T>
class ScratchPool {
public:
    explicit ScratchPool(std::function<std::unique_ptr<T>()> make) : make_(std::move(make)) {}

    // work(T&) on a borrowed object, given back however the work ends.
    template <class Work>
    auto use(Work&& work) {
        struct Borrowed {
            ScratchPool& pool;
            std::unique_ptr<T> item;
            ~Borrowed() {
                std::lock_guard lock(pool.mutex_);
                pool.idle_.push_back(std::move(item));
            }
        } borrowed{*this, borrow()};
        return work(*borrowed.item);
    }

private:
    std::unique_ptr<T> borrow() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                std::unique_ptr<T> item = std::move(idle_.back());
                idle_.pop_back();
                return item;
            }
        }
        return make_();
    }

    const std::function<std::unique_ptr<T>()> make_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<T>> idle_;
};

}  // namespace vn
