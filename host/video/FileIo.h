// An AVIOContext over a file descriptor this object owns. Files are opened here with plain
// system calls, so FFmpeg's protocol layer never sees a path: a name such as "http:x" or
// "concat:a|b" is only ever a local file name.
#pragma once

#include <filesystem>
#include <memory>

extern "C" {
#include <libavformat/avio.h>
}

class FileIo {
public:
    // Reading an existing file (seekable when it is a regular file). Throws VideoError.
    static std::unique_ptr<FileIo> openForReading(const std::filesystem::path& path);
    // A new file with a fresh random name beside `target`, created exclusively (never follows or
    // reuses an existing entry), mode 0666 less the umask. Throws VideoError naming `target`.
    static std::unique_ptr<FileIo> createBeside(const std::filesystem::path& target);

    ~FileIo();
    FileIo(const FileIo&) = delete;
    FileIo& operator=(const FileIo&) = delete;

    AVIOContext* context() const { return context_; }
    const std::filesystem::path& path() const { return path_; }
    // Flushes, syncs written data to disk and closes; returns an AVERROR when a write, the sync
    // or the close failed, else 0.
    int closeDurably() { return close(true); }
    // Closes without waiting for the disk (reading, or a file about to be removed).
    void close() { close(false); }

private:
    FileIo(int descriptor, std::filesystem::path path, bool writing);
    int close(bool sync);

    static int readPacket(void* opaque, std::uint8_t* buffer, int size);
    static int writePacket(void* opaque, std::uint8_t* buffer, int size);
    static std::int64_t seek(void* opaque, std::int64_t offset, int whence);

    int descriptor_;
    std::filesystem::path path_;
    AVIOContext* context_ = nullptr;
};
