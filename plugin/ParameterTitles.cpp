#include "plugin/ParameterTitles.h"

#include "Foundation/NSBundle.h"

namespace {
std::vector<std::string> localized(std::initializer_list<const char*> keys) {
    std::vector<std::string> titles;
    for (const char* key : keys) titles.push_back(NSLocalizedString(key));
    return titles;
}
}  // namespace

// Function-local statics are initialised once, thread-safely, on first use.
const std::vector<std::string>& analysisTypeTitles() {
    static const std::vector<std::string> titles = localized({"人脸识别", "人脸五官识别"});
    return titles;
}

const std::vector<std::string>& analysisMethodTitles() {
    static const std::vector<std::string> titles = localized({"识别+跟踪", "识别+跟踪2", "逐帧识别"});
    return titles;
}

const std::vector<std::string>& renderTypeTitles() {
    static const std::vector<std::string> titles =
        localized({"马赛克", "模糊", "纯色", "文字", "凹凸镜", "大眼瘦脸"});
    return titles;
}
