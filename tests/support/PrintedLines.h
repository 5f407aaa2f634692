// Counts the lines printed to std::cout, so that a test can wait until detached work that
// prints when it ends has ended: an update check still fetching when the process exits leaves
// its TLS objects for LeakSanitizer to report.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

// Takes std::cout's place while alive: the lines are kept here, not printed.
class PrintedLines : public std::streambuf {
public:
    PrintedLines() : previous_(std::cout.rdbuf(this)) {}
    ~PrintedLines() override { std::cout.rdbuf(previous_); }

    bool waitFor(const std::string& line, std::size_t count, std::chrono::seconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line)) >= count; });
    }

private:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        std::lock_guard<std::mutex> guard(mutex_);
        if (traits_type::to_char_type(c) != '\n') {
            current_ += traits_type::to_char_type(c);
        } else {
            lines_.push_back(std::move(current_));
            current_.clear();
            changed_.notify_all();
        }
        return c;
    }

    std::streambuf* previous_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string current_;
    std::vector<std::string> lines_;
};

