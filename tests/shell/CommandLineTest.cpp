// The command line (options read before any window exists) and the channel through which a
// later start hands its files to the program already running on the same profile.

#include "app/QNCommandLine.h"
#include "app/QNInstanceChannel.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

// The synopsis the README gives for the command; --help names every option in it.
TEST(CommandLineTest, HelpNamesEveryOptionOfTheReadme)
{
    std::ifstream readme(QNTest::SourceDir() / "README.md");
    ASSERT_TRUE(readme) << "README.md not found under the source folder";
    std::string synopsis;
    for (std::string text; std::getline(readme, text);)
        if (text.find("qncatalogue [") != std::string::npos) {
            synopsis = text;
            break;
        }
    ASSERT_FALSE(synopsis.empty());
    const std::string usage = QNCommandLine::UsageText("qncatalogue");
    const std::regex option(R"((^|[\[| ])(--?[A-Za-z][-A-Za-z]*))");
    int named = 0;
    for (auto it = std::sregex_iterator(synopsis.begin(), synopsis.end(), option);
         it != std::sregex_iterator(); ++it, ++named)
        EXPECT_NE(usage.find((*it)[2].str()), std::string::npos) << (*it)[2].str();
    EXPECT_GE(named, 5) << synopsis;
}

namespace {

// Sets an environment variable for one scope, putting back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        m_had = std::getenv(name) != nullptr;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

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

// The socket never lives under TMPDIR (which may be deep): in the runtime folder where it is
// set and the user's own, else in a 0700 folder under /tmp; a runtime folder too deep for a
// socket address is passed over. Each way, a later start reaches the program.
TEST(InstanceChannelTest, TheSocketFitsItsAddressWhereverTheFoldersAre)
{
    QNTest::TempDir profile;
    const QString folder = QString::fromStdString(profile.Path().string());
    // A runtime folder as short as a session's (TMPDIR may be deep), and one too deep.
    char shallowName[] = "/tmp/qn-runtime-XXXXXX";
    ASSERT_NE(::mkdtemp(shallowName), nullptr);
    const std::string shallow = shallowName;
    struct Remove {
        std::string path;
        ~Remove() { std::filesystem::remove_all(path); }
    } removeShallow {shallow};
    QNTest::TempDir runtime;
    std::filesystem::path deep = runtime.Path();
    while (deep.string().size() < 160)
        deep /= "a-runtime-folder-with-a-long-name";
    std::filesystem::create_directories(deep);
    std::filesystem::permissions(deep, std::filesystem::perms::owner_all);
    const std::string deepText = deep.string();
    const std::string relative = "relative/runtime";

    struct Case {
        const char* what;
        const std::string* runtimeDir;
        QString under;
    };
    const std::vector<Case> cases = {
        {"runtime folder", &shallow, QString::fromStdString(shallow)},
        {"no runtime folder", nullptr, QStringLiteral("/tmp/qncatalogue-")},
        {"relative runtime folder", &relative, QStringLiteral("/tmp/qncatalogue-")},
        {"runtime folder too deep", &deepText, QStringLiteral("/tmp/qncatalogue-")},
    };
    for (const Case& c : cases) {
        ScopedEnvironment environment("XDG_RUNTIME_DIR", c.runtimeDir);
        std::vector<QStringList> received;
        QNInstanceChannel channel;
        QString reason;
        ASSERT_TRUE(channel.Listen(folder, [&](const QStringList& f) { received.push_back(f); }, &reason))
            << c.what << ": " << reason.toStdString();
        const QNInstanceChannel::Address& at = channel.ListeningAt();
        EXPECT_FALSE(at.abstract) << c.what;
        EXPECT_TRUE(at.name.startsWith(c.under)) << c.what << ": " << at.name.toStdString();
        EXPECT_LT(QFile::encodeName(at.name).size(), 108) << c.what;
        if (!at.abstract) {
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(at.name).path()).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 077, 0u) << c.what << ": the socket's folder is open to others";
        }
        EXPECT_TRUE(SendWhileServing(folder, {QStringLiteral("/p/a.jpg")})) << c.what;
        ASSERT_EQ(received.size(), 1u) << c.what;
        EXPECT_EQ(received[0], QStringList {QStringLiteral("/p/a.jpg")});
    }
}

// Where no folder can hold the socket, the listener's last resort is the abstract namespace,
// where any user may take a name: a later start finds it there, and talks only to a program
// of its own user.
TEST(InstanceChannelTest, TheAbstractNamespaceIsTheLastResort)
{
    QNTest::TempDir profile;
    const QString folder = QString::fromStdString(profile.Path().string());
    const std::vector<QNInstanceChannel::Address> addresses = QNInstanceChannel::Addresses(folder);
    ASSERT_FALSE(addresses.empty());
    EXPECT_TRUE(addresses.back().abstract);
    EXPECT_EQ(addresses.back().name, QNInstanceChannel::ServerName(folder));
    for (const QNInstanceChannel::Address& a : addresses)
        EXPECT_LT(QFile::encodeName(a.name).size(), 108) << a.name.toStdString();

    // A listener that could only take the abstract name answers like the channel does.
    QLocalServer server;
    server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    ASSERT_TRUE(server.listen(addresses.back().name)) << server.errorString().toStdString();
    QByteArray message;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        QLocalSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, [&message, socket] {
            message += socket->readAll();
            if (message.endsWith('\n')) {
                socket->write("ok\n");
                socket->flush();
            }
        });
    });
    EXPECT_TRUE(SendWhileServing(folder, {QStringLiteral("/p/b.jpg")}));
    EXPECT_TRUE(message.contains("/p/b.jpg")) << message.toStdString();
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
        if (QNInstanceChannel::Connect(socket, folder, 2000)) {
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
