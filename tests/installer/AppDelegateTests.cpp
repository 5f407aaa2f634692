// The installer application launched in this process from the built bundle's main storyboard:
// its window, its one update check, its menu and quitting when the window closes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include "AppKit/NSApplicationMain.h"
#include "AppKit/NSWorkspace.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSUserDefaults.h"
#include "InstallerTestSupport.h"
#include "LoopbackHttpsServer.h"
#include "PrintedLines.h"

using namespace installer_test;

namespace {

// The application's window once the launch has filled it with the installer window.
QWidget* filledWindow() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            if (auto* welcome = window->findChild<QLabel*>("wocomee"); welcome && welcome->text() != "wocomee") return window;
    return nullptr;
}

class ApplicationTest : public testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", (folder_.path() / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder_.path() / "config").c_str(), 1);
        setenv("LANGUAGE", "en", 1);
        NSUserDefaults::resetStandardUserDefaults();
        NSBundle::setMainBundlePath(builtAppBundle().string());
        NSWorkspace::sharedWorkspace().setOpener([this](const NSURL& url) {
            std::lock_guard<std::mutex> guard(mutex_);
            opened_.push_back(url.absoluteString());
            return true;
        });
    }
    void TearDown() override { NSWorkspace::sharedWorkspace().setOpener(nullptr); }

    // Runs the application; once its window is filled, whenFilled gets it. Gives the main
    // loop's exit code; a window that never fills or never quits fails the test.
    int runApplication(const std::function<void(QWidget*)>& whenFilled) {
        NSApplication& app = NSApplication::sharedApplication();
        auto* poll = new QTimer(app.application());
        QObject::connect(poll, &QTimer::timeout, [poll, whenFilled] {
            if (QWidget* window = filledWindow()) {
                poll->stop();
                whenFilled(window);
            }
        });
        poll->start(20);
        QTimer::singleShot(30000, app.application(), [&app] {
            ADD_FAILURE() << "the application did not quit";
            app.terminate();
        });
        char name[] = "vexilo-installer";
        char* argv[] = {name, nullptr};
        return NSApplicationMain(1, argv);
    }

    std::vector<std::string> opened() {
        std::lock_guard<std::mutex> guard(mutex_);
        return opened_;
    }

    TemporaryFolder folder_{"installer-app"};
    std::mutex mutex_;
    std::vector<std::string> opened_;
};

TEST_F(ApplicationTest, LaunchFillsTheWindowStartsOneCheckWithoutWaitingAndQuitsWithTheWindow) {
    // The check's request gets no answer: the launch must not wait for it.
    PrintedLines printed;
    auto server = std::make_unique<LoopbackHttpsServer>(HttpsReply{HttpsReply::Mode::stall});
    setenv("VEXILO_SITE_ROOT", server->rootURL().c_str(), 1);
    setenv("VEXILO_TEST_CA_BUNDLE", server->caFile().c_str(), 1);

    std::string title = "not seen", welcome;
    const int status = runApplication([&](QWidget* window) {
        title = window->windowTitle().toStdString();
        welcome = window->findChild<QLabel*>("wocomee")->text().toStdString();
        EXPECT_TRUE(server->waitForRequests(1, std::chrono::seconds(20)));
        window->close();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(title, "");  // the storyboard's title is cleared
    EXPECT_EQ(welcome, "Welcome to the 《ZENTRA》 installer");
    EXPECT_FALSE(server->waitForRequests(2, std::chrono::seconds(1)));
    EXPECT_EQ(server->targets(), std::vector<std::string>{"/wp-json/wp/v2/pages?slug=zentra"});
    server.reset();  // the stalled check fails now and ends before the test program does
    EXPECT_TRUE(printed.waitFor("检测更新", 1, std::chrono::seconds(30)));
}

TEST_F(ApplicationTest, MenuItemsOpenTheirOwnPagesUnderTheSiteRoot) {
    struct Case {
        const char* root;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"https://127.0.0.1:9", {"https://127.0.0.1:9/contact", "https://127.0.0.1:9/shop"}},
        {"", {}},  // no site: no address, nothing opened
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        setenv("VEXILO_SITE_ROOT", c.root, 1);
        opened_.clear();
        std::vector<std::string> items;
        runApplication([&](QWidget* window) {
            for (const char* selector : {"adout_us:", "more_excellent_app:"})
                for (QAction* item : window->findChildren<QAction*>())
                    if (item->property("action").toString() == selector) {
                        items.push_back(item->text().toStdString());
                        item->trigger();
                    }
            window->close();
        });
        EXPECT_EQ(items, (std::vector<std::string>{"Contact Us", "More Apps"}));
        EXPECT_EQ(opened(), c.expected);
    }
}

TEST_F(ApplicationTest, ABundleWithoutAMainStoryboardEndsWithAnError) {
    TemporaryFolder copy("installer-bundle");
    const fs::path bundle = copy.path() / "Vexilo.app";
    fs::copy(builtAppBundle(), bundle, fs::copy_options::recursive);
    fs::remove_all(bundle / "Contents/Resources/Main.storyboard");
    NSBundle::setMainBundlePath(bundle.string());
    char name[] = "vexilo-installer";
    char* argv[] = {name, nullptr};
    EXPECT_EXIT(NSApplicationMain(1, argv), testing::ExitedWithCode(1), "No main storyboard in the bundle");
}

}  // namespace
