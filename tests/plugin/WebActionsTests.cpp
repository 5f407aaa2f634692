// The update check after set-up and on button 503, and the plug-ins page of button 504.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <vector>

#include "AppKit/NSWorkspace.h"
#include "LoopbackHttpsServer.h"
#include "PluginTestSupport.h"

namespace {

// Stands in for std::cout while alive and counts the lines printed, so a test can wait until
// detached checks have finished: a check still fetching when the process ends leaks its TLS state.
class PrintedLines : public std::streambuf {
public:
    PrintedLines() : previous_(std::cout.rdbuf(this)) {}
    ~PrintedLines() override { std::cout.rdbuf(previous_); }

    bool waitFor(const std::string& line, std::size_t count, std::chrono::seconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line)) >= count; });
    }

private:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        std::lock_guard<std::mutex> guard(mutex_);
        if (traits_type::to_char_type(c) != '\n') {
            current_ += traits_type::to_char_type(c);
        } else {
            lines_.push_back(std::move(current_));
            current_.clear();
            changed_.notify_all();
        }
        return c;
    }

    std::streambuf* previous_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string current_;
    std::vector<std::string> lines_;
};

}  // namespace

TEST(WebActions, SetUpAndEachPressOfTheUpdateButtonStartAnIndependentCheck) {
    PrintedLines printed;
    useBuiltPlugInBundle();
    LoopbackHttpsServer server(HttpsReply{HttpsReply::Mode::respond, 200, "[]"});
    setenv("VEXILO_SITE_ROOT", server.rootURL().c_str(), 1);
    setenv("VEXILO_TEST_CA_BUNDLE", server.caFile().c_str(), 1);
    PluginWithHost p;
    NSError error;
    EXPECT_TRUE(p.plugin->finishInitialSetup(&error));
    EXPECT_TRUE(p.plugin->finishInitialSetup(&error));
    EXPECT_TRUE(server.waitForRequests(2, std::chrono::seconds(30)));
    p.plugin->to_UpdateManagerWin();
    p.plugin->to_UpdateManagerWin();
    EXPECT_TRUE(server.waitForRequests(4, std::chrono::seconds(30)));
    EXPECT_EQ(server.targets(), std::vector<std::string>(4, "/wp-json/wp/v2/pages?slug=zentra"));
    EXPECT_TRUE(printed.waitFor("检测更新", 4, std::chrono::seconds(30)));
}

TEST(WebActions, TheMorePlugInsButtonOpensTheAppsPageWhenTheSiteRootMakesAnAddress) {
    std::vector<std::string> opened;
    NSWorkspace::sharedWorkspace().setOpener([&](const NSURL& url) {
        opened.push_back(url.absoluteString());
        return true;
    });
    PluginWithHost p;
    for (const char* root : {"https://maker.example", "https://maker.example/", "", "not a site"}) {
        setenv("VEXILO_SITE_ROOT", root, 1);
        p.plugin->more_excellent_app();
    }
    NSWorkspace::sharedWorkspace().setOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://maker.example/apps", "https://maker.example/apps"}));
}
