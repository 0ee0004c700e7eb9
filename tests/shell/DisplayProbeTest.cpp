// A start without a display says why on stderr and ends non-zero instead of aborting in the
// window system, also when a program already running on the profile does not take its files.

#include "app/QNDisplayProbe.h"
#include "app/QNProfileLock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Sets (or, with nullopt, unsets) environment variables for the object's lifetime.
class ScopedEnv {
public:
    explicit ScopedEnv(const std::map<std::string, std::optional<std::string>>& values)
    {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name.c_str());
            m_old[name] = old ? std::optional<std::string>(old) : std::nullopt;
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    ~ScopedEnv()
    {
        for (const auto& [name, value] : m_old) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_old;
};

TEST(DisplayProbeTest, ReadsTheEnvironmentAsTheWindowSystemDoes)
{
    const std::optional<std::string> none;
    struct Case {
        std::optional<std::string> platform, display, wayland;
        bool reachable;
    };
    const Case cases[] = {
        {std::string("offscreen"), none, none, true},
        {std::string("minimal:x=1"), none, none, true},
        {none, none, none, false},
        {std::string("xcb"), none, none, false},
        {none, std::string(":987"), none, false},       // no such server here
        {none, std::string("no-colon"), none, false},
        {none, std::string("otherhost:0"), none, true}, // cannot be told from here
        {std::string("wayland"), none, std::string("no-such-wayland-0"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform.value_or("-") + " " + c.display.value_or("-") + " " + c.wayland.value_or("-"));
        ScopedEnv env({{"QT_QPA_PLATFORM", c.platform}, {"DISPLAY", c.display}, {"WAYLAND_DISPLAY", c.wayland}});
        std::string why;
        EXPECT_EQ(QNDisplayProbe::Reachable(why), c.reachable);
        EXPECT_EQ(why.empty(), c.reachable) << why;
    }
}

#ifdef QN_PROGRAM_PATH
// The program itself: its first run holds the profile (its first-run wizard open, say) and
// does not listen yet; a second start without a display must not abort.
TEST(DisplayProbeTest, ASecondStartWithoutDisplayOrListenerEndsWithAReason)
{
    QNTest::TempDir profile;
    QNTest::TempDir runtime;
    QNProfileLock first;
    ASSERT_EQ(first.Acquire((profile / QNProfileLock::FileName).string()), QNProfileLock::Result::Acquired);
    const fs::path err = profile / "stderr.txt";

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
        if (::chdir(profile.Path().c_str()) != 0)
            ::_exit(97);
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 2) < 0)
            ::_exit(98);
        ::execl(QN_PROGRAM_PATH, QN_PROGRAM_PATH, "picture.jpg", static_cast<char*>(nullptr));
        ::_exit(99);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string said = QNTest::ReadFile(err);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n"
                                   << said;
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(said.find("did not take the files"), std::string::npos) << said;
    EXPECT_NE(said.find("no display"), std::string::npos) << said;
}
#endif

} // namespace
