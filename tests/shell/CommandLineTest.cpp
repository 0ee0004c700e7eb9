// The command line (options read before any window exists) and the channel through which a
// later start hands its files to the program already running on the same profile.

#include "app/QNCommandLine.h"
#include "app/QNInstanceChannel.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using Action = QNCommandLine::Action;

struct LineCase {
    std::vector<std::string> arguments;
    Action action;
    std::vector<std::string> files;
};

} // namespace

TEST(CommandLineTest, ReadsOptionsAndFiles)
{
    const std::vector<LineCase> cases = {
        {{}, Action::Run, {}},
        {{"a.jpg", "dir/b.png"}, Action::Run, {"a.jpg", "dir/b.png"}},
        {{"--help"}, Action::Help, {}},
        {{"-h", "a.jpg"}, Action::Help, {}},
        {{"--version"}, Action::Version, {}},
        {{"-V"}, Action::Version, {}},
        {{"--version", "--help"}, Action::Version, {}},
        {{"--", "-odd.jpg", "--help"}, Action::Run, {"-odd.jpg", "--help"}},
        {{"-"}, Action::Run, {"-"}},
        {{"--frobnicate"}, Action::Error, {}},
        {{"a.jpg", "-x"}, Action::Error, {}},
        {{"--update-profile"}, Action::Error, {}},
        {{"a.jpg", "--update-profile", "/s"}, Action::Error, {}},
    };
    for (const LineCase& c : cases) {
        const QNCommandLine line = QNCommandLine::Parse(c.arguments);
        std::string shown;
        for (const std::string& a : c.arguments)
            shown += "[" + a + "]";
        EXPECT_EQ(line.GetAction(), c.action) << shown;
        EXPECT_EQ(line.Files(), c.files) << shown;
        EXPECT_EQ(line.ErrorText().empty(), c.action != Action::Error) << shown;
    }
}

TEST(CommandLineTest, UpdateProfileTakesItsFolders)
{
    const QNCommandLine both = QNCommandLine::Parse({"--update-profile", "/shipped", "/help"});
    EXPECT_EQ(both.GetAction(), Action::UpdateProfile);
    EXPECT_EQ(both.ShippedFolder(), "/shipped");
    EXPECT_EQ(both.HelpFolder(), "/help");
    const QNCommandLine one = QNCommandLine::Parse({"--update-profile", "/shipped"});
    EXPECT_EQ(one.GetAction(), Action::UpdateProfile);
    EXPECT_TRUE(one.HelpFolder().empty());
    EXPECT_EQ(QNCommandLine::Parse({"--update-profile", "/s", "/h", "/x"}).GetAction(), Action::Error);
    EXPECT_NE(QNCommandLine::Parse({"--bogus"}).ErrorText().find("--bogus"), std::string::npos);
}

namespace {

// Runs the sender on a thread of its own (it waits for the answer) while this thread's event
// loop lets the listening side answer.
bool SendWhileServing(const QString& profile, const QStringList& files)
{
    std::atomic<bool> done {false};
    bool delivered = false;
    std::thread sender([&] {
        delivered = QNInstanceChannel::SendToRunning(profile, files, 3000);
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    QCoreApplication::processEvents();
    return delivered;
}

} // namespace

TEST(InstanceChannelTest, ALaterStartHandsItsFilesToTheRunningProgram)
{
    QNTest::TempDir profile;
    const QString folder = QString::fromStdString(profile.Path().string());

    // Nobody runs on the profile yet: the start goes on by itself.
    EXPECT_FALSE(QNInstanceChannel::SendToRunning(folder, {QStringLiteral("/p/a.jpg")}, 500));

    std::vector<QStringList> received;
    QNInstanceChannel channel;
    QString reason;
    ASSERT_TRUE(channel.Listen(folder, [&](const QStringList& f) { received.push_back(f); }, &reason))
        << reason.toStdString();

    const QStringList files = {QStringLiteral("/p/a.jpg"), QStringLiteral("/p/with space/ü.png")};
    EXPECT_TRUE(SendWhileServing(folder, files));
    EXPECT_TRUE(SendWhileServing(folder, {}));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], files);
    EXPECT_TRUE(received[1].isEmpty());

    // Another profile has a channel of its own.
    QNTest::TempDir other;
    EXPECT_NE(QNInstanceChannel::ServerName(folder),
              QNInstanceChannel::ServerName(QString::fromStdString(other.Path().string())));
    EXPECT_FALSE(QNInstanceChannel::SendToRunning(QString::fromStdString(other.Path().string()), files, 500));
}

TEST(InstanceChannelTest, RelativeAndUnreadableMessagesAreDropped)
{
    QNTest::TempDir profile;
    const QString folder = QString::fromStdString(profile.Path().string());
    std::vector<QStringList> received;
    QNInstanceChannel channel;
    ASSERT_TRUE(channel.Listen(folder, [&](const QStringList& f) { received.push_back(f); }));

    // Relative paths are not this program's to resolve; "/a/../b" is taken as "/b".
    EXPECT_TRUE(SendWhileServing(folder, {QStringLiteral("relative.jpg"), QStringLiteral("/a/../b.jpg")}));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], QStringList {QStringLiteral("/b.jpg")});

    // A line that is not the message: no files, no answer.
    std::atomic<bool> done {false};
    QByteArray answer;
    std::thread sender([&] {
        QLocalSocket socket;
        socket.connectToServer(QNInstanceChannel::ServerName(folder));
        if (socket.waitForConnected(2000)) {
            socket.write("not json\n");
            socket.waitForBytesWritten(2000);
            socket.waitForReadyRead(500);
            answer = socket.readAll();
        }
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    sender.join();
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_EQ(received.size(), 1u);
}
