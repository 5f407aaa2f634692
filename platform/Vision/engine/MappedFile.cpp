#include "Vision/engine/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vn {

MappedFile::MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(std::string("cannot open it: ") + std::strerror(errno));
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw std::runtime_error("it is not a readable file");
    }
    size_ = std::size_t(info.st_size);
    if (size_ > 0) {
        // Populated at once: the reader goes through every page.
        void* start = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (start == MAP_FAILED) {
            ::close(fd);
            throw std::runtime_error(std::string("cannot map it: ") + std::strerror(errno));
        }
        start_ = start;
    }
    ::close(fd);
}

MappedFile::~MappedFile() {
    if (start_) ::munmap(start_, size_);
}

}  // namespace vn
