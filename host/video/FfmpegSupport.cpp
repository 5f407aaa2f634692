#include "host/video/FfmpegSupport.h"

#include <mutex>

#include "host/video/VideoLibraryLog.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {
std::once_flag defaultLogLevel;
}

std::string ffmpegErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void initializeVideoLibrary() {
    std::call_once(defaultLogLevel, [] { av_log_set_level(AV_LOG_QUIET); });
}

void setVideoLibraryLogging(bool verbose) {
    initializeVideoLibrary();
    av_log_set_level(verbose ? AV_LOG_INFO : AV_LOG_QUIET);
}
