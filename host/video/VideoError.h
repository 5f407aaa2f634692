// The one error type of the video layer: a file and what went wrong with it, read as one line
// ("clip.mp4: not a video file").
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

class VideoError : public std::runtime_error {
public:
    VideoError(const std::filesystem::path& file, std::string_view problem);

    const std::filesystem::path& file() const noexcept { return file_; }
    const std::string& problem() const noexcept { return problem_; }

private:
    std::filesystem::path file_;
    std::string problem_;
};
