#include "Foundation/NSBundle.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "Foundation/NSPropertyListSerialization.h"
#include "Foundation/StringsFile.h"

namespace fs = std::filesystem;

namespace {

std::mutex registryMutex;
std::string mainBundlePathOverride;
std::shared_ptr<NSBundle> mainBundleCache;
std::map<std::string, std::string> classBundles;

std::string executableBundlePath() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path().string();
    const fs::path dir = exe.parent_path();
    if (dir.filename() == "MacOS" && dir.parent_path().filename() == "Contents")
        return dir.parent_path().parent_path().string();
    return dir.string();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "zh_CN.UTF-8" -> {"zh-Hans", "zh_CN", "zh"}; "en_US" -> {"en_US", "en"}.
std::vector<std::string> languageCandidates(std::string tag) {
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") return {};
    std::replace(tag.begin(), tag.end(), '-', '_');
    const std::string base = tag.substr(0, tag.find('_'));
    std::vector<std::string> out;
    if (base == "zh") {
        const bool traditional = tag == "zh_TW" || tag == "zh_HK" || tag == "zh_MO" || tag == "zh_Hant";
        out.push_back(traditional ? "zh-Hant" : "zh-Hans");
    }
    out.push_back(tag);
    if (base != tag) out.push_back(base);
    return out;
}

}  // namespace

std::vector<std::string> preferredLanguages() {
    std::vector<std::string> tags;
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string all = list;
        for (std::size_t start = 0; start <= all.size();) {
            const auto end = all.find(':', start);
            tags.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* v = std::getenv(name); v && *v) {
            tags.push_back(v);
            break;
        }
    }
    std::vector<std::string> out;
    for (const auto& tag : tags)
        for (auto& c : languageCandidates(tag))
            if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    return out;
}

NSBundle::NSBundle(std::string path) : path_(std::move(path)) {
    if (auto info = NSPropertyListSerialization::propertyListWithContentsOfFile(path_ + "/Contents/Info.plist")) {
        if (auto dict = info->get<NSDictionary>()) info_ = *dict;
    }
}

std::shared_ptr<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) return nullptr;
    return std::shared_ptr<NSBundle>(new NSBundle(fs::absolute(path).lexically_normal().string()));
}

std::shared_ptr<NSBundle> NSBundle::mainBundle() {
    std::lock_guard<std::mutex> guard(registryMutex);
    if (!mainBundleCache) {
        std::string path = mainBundlePathOverride;
        if (path.empty()) {
            const char* env = std::getenv("VEXILO_MAIN_BUNDLE");
            path = env && *env ? env : executableBundlePath();
        }
        mainBundleCache = std::shared_ptr<NSBundle>(new NSBundle(path));
    }
    return mainBundleCache;
}

void NSBundle::setMainBundlePath(const std::string& path) {
    std::lock_guard<std::mutex> guard(registryMutex);
    mainBundlePathOverride = path;
    mainBundleCache.reset();
}

std::shared_ptr<NSBundle> NSBundle::bundleForClass(const std::string& className) {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(registryMutex);
        if (auto it = classBundles.find(className); it != classBundles.end()) path = it->second;
    }
    if (!path.empty())
        if (auto bundle = bundleWithPath(path)) return bundle;
    return mainBundle();
}

void NSBundle::registerClassBundle(const std::string& className, const std::string& bundlePath) {
    std::lock_guard<std::mutex> guard(registryMutex);
    classBundles[className] = bundlePath;
}

std::string NSBundle::resourcePath() const { return path_ + "/Contents/Resources"; }

std::optional<PlistValue> NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
    if (!info_) return std::nullopt;
    auto it = info_->find(key);
    if (it == info_->end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> NSBundle::localizations() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(resourcePath(), ec)) {
        if (entry.is_directory() && entry.path().extension() == ".lproj") out.push_back(entry.path().stem().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> NSBundle::preferredLocalizations() const {
    const auto available = localizations();
    std::vector<std::string> out;
    auto add = [&](const std::string& name) {
        if (std::find(available.begin(), available.end(), name) != available.end() &&
            std::find(out.begin(), out.end(), name) == out.end())
            out.push_back(name);
    };
    for (const auto& lang : preferredLanguages()) add(lang);
    if (info_)
        if (auto dev = valueForKey<std::string>(*info_, "CFBundleDevelopmentRegion")) add(*dev);
    add("en");
    add("Base");
    return out;
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name, const std::string& type) const {
    const std::string file = type.empty() ? name : name + "." + type;
    std::error_code ec;
    for (const auto& loc : preferredLocalizations()) {
        const fs::path p = fs::path(resourcePath()) / (loc + ".lproj") / file;
        if (fs::exists(p, ec)) return p.string();
    }
    const fs::path p = fs::path(resourcePath()) / file;
    if (fs::exists(p, ec)) return p.string();
    return std::nullopt;
}

const std::map<std::string, std::string>& NSBundle::stringsTable(const std::string& localization,
                                                                 const std::string& table) const {
    const std::string id = localization + "/" + table;
    std::lock_guard<std::mutex> guard(tablesMutex_);
    auto it = tables_.find(id);
    if (it == tables_.end()) {
        const fs::path file = fs::path(resourcePath()) / (localization + ".lproj") / (table + ".strings");
        it = tables_.emplace(id, parseStringsFile(readFile(file))).first;
    }
    return it->second;
}

std::string NSBundle::localizedStringForKey(const std::string& key, const std::string& value,
                                            const std::string& table) const {
    const std::string name = table.empty() ? "Localizable" : table;
    const auto preferred = preferredLocalizations();
    if (!preferred.empty()) {
        const auto& strings = stringsTable(preferred.front(), name);
        if (auto it = strings.find(key); it != strings.end()) return it->second;
    }
    return value.empty() ? key : value;
}

std::string NSLocalizedString(const std::string& key, const std::string&) {
    return NSBundle::mainBundle()->localizedStringForKey(key, "", "");
}

std::string NSLocalizedStringFromTable(const std::string& key, const std::string& table, const std::string&) {
    return NSBundle::mainBundle()->localizedStringForKey(key, "", table);
}
