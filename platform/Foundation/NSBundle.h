// Bundles laid out like their platform originals: <bundle>/Contents/Info.plist and
// <bundle>/Contents/Resources/... (<lang>.lproj folders for localized resources).
// Bundles are immutable once made; every member may be called from any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/PlistValue.h"

class NSBundle {
public:
    // The process's main bundle. Its path is, in order: the one set with setMainBundlePath, the
    // environment variable VEXILO_MAIN_BUNDLE, the bundle enclosing the executable
    // (<bundle>/Contents/MacOS/<exe>), else the executable's folder.
    static std::shared_ptr<NSBundle> mainBundle();
    static void setMainBundlePath(const std::string& path);

    // The bundle that holds a class's code: the one registered for the class name, else the main bundle.
    static std::shared_ptr<NSBundle> bundleForClass(const std::string& className);
    static void registerClassBundle(const std::string& className, const std::string& bundlePath);

    // The bundle at path; nothing when the folder does not exist.
    static std::shared_ptr<NSBundle> bundleWithPath(const std::string& path);

    const std::string& bundlePath() const { return path_; }
    std::string resourcePath() const;
    // Contents/Info.plist as a dictionary; nothing when absent or not a dictionary.
    const std::optional<NSDictionary>& infoDictionary() const { return info_; }
    std::optional<PlistValue> objectForInfoDictionaryKey(const std::string& key) const;

    // Resources/<name>.<type>, looked up first in the preferred localization, then unlocalized.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

    // The localizations present (names of the <lang>.lproj folders) and the ones chosen for the
    // user's language, best first.
    std::vector<std::string> localizations() const;
    std::vector<std::string> preferredLocalizations() const;

    // The text of key in <table>.strings (table "Localizable" when empty) of the preferred
    // localization; value when untranslated and value is not empty; else the key itself.
    std::string localizedStringForKey(const std::string& key, const std::string& value,
                                      const std::string& table) const;

private:
    explicit NSBundle(std::string path);
    const std::map<std::string, std::string>& stringsTable(const std::string& localization,
                                                           const std::string& table) const;

    std::string path_;
    std::optional<NSDictionary> info_;
    mutable std::mutex tablesMutex_;
    mutable std::map<std::string, std::map<std::string, std::string>> tables_;
};

// The user's languages from the Linux locale (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), best first,
// as the platform spells them ("zh-Hans", "en").
std::vector<std::string> preferredLanguages();

// Localized-string lookup in the main bundle (the platform's NSLocalizedString macros).
std::string NSLocalizedString(const std::string& key, const std::string& comment = "");
std::string NSLocalizedStringFromTable(const std::string& key, const std::string& table,
                                       const std::string& comment = "");
