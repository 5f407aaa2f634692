// The update check after set-up and on button 503, and the plug-ins page of button 504.
#include <gtest/gtest.h>

#include "AppKit/NSWorkspace.h"
#include "LoopbackHttpsServer.h"
#include "PluginTestSupport.h"
#include "PrintedLines.h"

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
