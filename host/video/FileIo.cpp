#include "host/video/FileIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "host/video/VideoError.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace {

constexpr int kBufferSize = 1 << 16;

std::string randomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(12, '0');
    for (char& c : text) c = digits[generator() % 16];
    return text;
}

}  // namespace

FileIo::FileIo(int descriptor, std::filesystem::path path, bool writing)
    : descriptor_(descriptor), path_(std::move(path)) {
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
    if (buffer) {
        context_ = avio_alloc_context(buffer, kBufferSize, writing ? 1 : 0, this, writing ? nullptr : &readPacket,
                                      writing ? &writePacket : nullptr, &seek);
        if (!context_) av_free(buffer);
    }
    if (!context_) {
        ::close(descriptor_);
        throw VideoError(path_, "out of memory");
    }
    struct stat status{};
    if (::fstat(descriptor_, &status) == 0 && !S_ISREG(status.st_mode)) context_->seekable = 0;
}

FileIo::~FileIo() { close(); }

std::unique_ptr<FileIo> FileIo::openForReading(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw VideoError(path, std::strerror(errno));
    struct stat status{};
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        throw VideoError(path, "is a directory, not a video file");
    }
    return std::unique_ptr<FileIo>(new FileIo(descriptor, path, false));
}

std::unique_ptr<FileIo> FileIo::createBeside(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::filesystem::path candidate = folder / ("." + target.filename().string() + "." + randomSuffix() + ".part");
        const int descriptor = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor >= 0) return std::unique_ptr<FileIo>(new FileIo(descriptor, std::move(candidate), true));
        if (errno != EEXIST) throw VideoError(target, std::string("cannot write here: ") + std::strerror(errno));
    }
    throw VideoError(target, "cannot create a temporary file beside it");
}

int FileIo::close(bool sync) {
    int result = 0;
    if (context_) {
        if (context_->write_flag) {
            avio_flush(context_);
            result = context_->error;
            // On disk before it is renamed into place, so a crash cannot leave an empty file there.
            if (sync && result == 0 && ::fdatasync(descriptor_) != 0) result = AVERROR(errno);
        }
        av_freep(&context_->buffer);
        avio_context_free(&context_);
    }
    if (descriptor_ >= 0) {
        if (::close(descriptor_) != 0 && result == 0) result = AVERROR(errno);
        descriptor_ = -1;
    }
    return result;
}

int FileIo::readPacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<FileIo*>(opaque);
    for (;;) {
        const ssize_t count = ::read(self->descriptor_, buffer, static_cast<std::size_t>(size));
        if (count > 0) return static_cast<int>(count);
        if (count == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

int FileIo::writePacket(void* opaque, std::uint8_t* buffer, int size) {
    auto* self = static_cast<FileIo*>(opaque);
    int written = 0;
    while (written < size) {
        const ssize_t count = ::write(self->descriptor_, buffer + written, static_cast<std::size_t>(size - written));
        if (count < 0) {
            if (errno == EINTR) continue;
            return AVERROR(errno);
        }
        written += static_cast<int>(count);
    }
    return written;
}

std::int64_t FileIo::seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<FileIo*>(opaque);
    if (whence & AVSEEK_SIZE) {
        struct stat status{};
        return ::fstat(self->descriptor_, &status) == 0 ? status.st_size : AVERROR(errno);
    }
    const off_t position = ::lseek(self->descriptor_, offset, whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : position;
}
