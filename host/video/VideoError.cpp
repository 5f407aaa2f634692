#include "host/video/VideoError.h"

VideoError::VideoError(const std::filesystem::path& file, std::string_view problem)
    : std::runtime_error(file.string() + ": " + std::string(problem)), file_(file), problem_(problem) {}
