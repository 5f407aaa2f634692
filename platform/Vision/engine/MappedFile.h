// A file's bytes mapped read-only into memory: read straight from the page cache, with no
// buffer to fill and no copy. Throws std::runtime_error when the file cannot be opened or mapped.
#pragma once

#include <cstddef>
#include <string>

namespace vn {

class MappedFile {
public:
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const unsigned char* data() const { return static_cast<const unsigned char*>(start_); }
    std::size_t size() const { return size_; }

private:
    void* start_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace vn
