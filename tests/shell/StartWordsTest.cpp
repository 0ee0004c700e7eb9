// What a new user meets at a start: the first run of a profile says nothing of an unclean end,
// a second start during the first one's start (or at the same time) hands its files over
// instead of being refused,
// and the program's diagnostics stay off stderr unless asked for.

#include "ShellFixture.h"

#include "app/QNInstanceChannel.h"
#include "app/QNProfileLock.h"
#include "import/RepositorySetAside.h"
#include "frame/QNMainFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace {

using QNShellTest::ShellFixture;
namespace fs = std::filesystem;

class StartWordsTest : public ShellFixture {};

// The profile's first run has no unclean end before it: no look for lost repository files, no
// status saying so. After a run that died the next start looks.
TEST_F(StartWordsTest, TheFirstRunOfAProfileLooksForNoFilesOfAnUncleanEnd)
{
    ASSERT_FALSE(fs::exists(File(QNProfileLock::FileName)));
    fs::create_directories(File("repository"));
    const QString looking = QString::fromStdString(XercesLabelFile::Instance().GetLabel("UIStatusLookingAtRepository"));
    // Every look reaches the point before its moves, whatever it finds.
    std::atomic<int> looks{0};
    RepositorySetAside::SetBeforeMovesProbe([&looks] { ++looks; });
    struct ProbeReset {
        ~ProbeReset() { RepositorySetAside::SetBeforeMovesProbe({}); }
    } probeReset;
    app = std::make_unique<QNApplication>();
    ASSERT_TRUE(app->InitInstance());
    EXPECT_FALSE(app->GetMainFrame()->StatusText().contains(looking))
        << app->GetMainFrame()->StatusText().toStdString();
    AwaitRepositoryLook();
    EXPECT_EQ(looks.load(), 0);
    Exit();

    Write(QNProfileLock::FileName, "4242\n"); // a run that died
    QNShellTest::ResetStores();
    ASSERT_TRUE(Start());
    EXPECT_EQ(looks.load(), 1);
}

// Runs the program in folder with the arguments until it ends (the event loop of this process
// turns meanwhile); its stderr is returned, its exit code set (-1: it did not end in time).
std::string RunProgram(const fs::path& folder, const QStringList& arguments, const QProcessEnvironment& environment,
                       int& code, const std::function<void(QProcess&)>& meanwhile = {})
{
    QProcess program;
    program.setWorkingDirectory(QString::fromStdString(folder.string()));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QN_PROGRAM_PATH), arguments);
    code = -1;
    if (!program.waitForStarted())
        return "did not start";
    QElapsedTimer clock;
    clock.start();
    while (program.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        program.waitForFinished(20);
        if (meanwhile && program.state() == QProcess::Running)
            meanwhile(program);
    }
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished();
        return "did not end: " + program.readAllStandardError().toStdString();
    }
    code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    return program.readAllStandardError().toStdString();
}

// The offscreen platform, and the settings and caches of the user's own in home.
QProcessEnvironment Offscreen(const fs::path& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString((home / "config").string()));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString((home / "cache").string()));
    environment.remove(QStringLiteral("QN_DEBUG"));
    return environment;
}

// A second start while the first one holds the profile and has not begun to listen (its start
// takes a second or two): it waits and hands its file over, and ends.
TEST(SecondStartTest, ASecondStartDuringTheFirstOnesStartHandsItsFilesOver)
{
    QNTest::TempDir profile;
    const QString folder = QString::fromStdString(profile.Path().string());
    QNProfileLock first;
    ASSERT_EQ(first.Acquire((profile / QNProfileLock::FileName).string()), QNProfileLock::Result::Acquired);
    std::vector<QStringList> received;
    QNInstanceChannel channel;
    QTimer listenLater;
    listenLater.setSingleShot(true);
    QObject::connect(&listenLater, &QTimer::timeout, [&] {
        channel.Listen(folder, [&](const QStringList& files) { received.push_back(files); });
    });
    listenLater.start(1500);

    QNTest::TempDir home;
    int code = 0;
    const std::string said = RunProgram(profile.Path(), {QStringLiteral("picture.jpg")}, Offscreen(home.Path()), code);
    EXPECT_EQ(code, 0) << said;
    ASSERT_EQ(received.size(), 1u) << said;
    EXPECT_EQ(received[0], QStringList{folder + QStringLiteral("/picture.jpg")});
}

// Two starts at once on a profile: the one that takes the profile first runs, the other hands
// over to it once it listens and ends without a word; the one left ends on SIGTERM.
TEST_F(StartWordsTest, TwoStartsAtOnceEndAsOneRun)
{
    QNTest::TempDir home;
    const QString folder = QString::fromStdString(File(QNProfileLock::FileName).parent_path().string());
    QProcess starts[2];
    for (QProcess& start : starts) {
        start.setWorkingDirectory(folder);
        QProcessEnvironment environment = Offscreen(home.Path());
        environment.insert(QStringLiteral("QN_DEBUG"), QStringLiteral("1"));
        start.setProcessEnvironment(environment);
        start.start(QStringLiteral(QN_PROGRAM_PATH), QStringList{});
    }
    for (QProcess& start : starts)
        ASSERT_TRUE(start.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (starts[0].state() == QProcess::Running && starts[1].state() == QProcess::Running &&
           clock.elapsed() < 30000)
        for (QProcess& start : starts)
            start.waitForFinished(10);
    const int ended = starts[0].state() == QProcess::NotRunning ? 0 : starts[1].state() == QProcess::NotRunning ? 1 : -1;
    std::string said[2];
    QProcess& left = starts[ended == 0 ? 1 : 0];
    if (left.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(left.processId()), SIGTERM);
    EXPECT_TRUE(left.waitForFinished(30000));
    for (QProcess& start : starts)
        if (start.state() != QProcess::NotRunning) {
            start.kill();
            start.waitForFinished();
        }
    for (int i = 0; i < 2; ++i)
        said[i] = starts[i].readAllStandardError().toStdString();
    ASSERT_NE(ended, -1) << "neither start ended: " << said[0] << "\n----\n" << said[1];
    EXPECT_EQ(starts[ended].exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(starts[ended].exitCode(), 0) << said[ended];
    EXPECT_EQ(left.exitCode(), 0) << said[ended == 0 ? 1 : 0];
    EXPECT_EQ(Read(QNProfileLock::FileName).rfind("clean", 0), 0u) << Read(QNProfileLock::FileName);
}

// The program's own start and end (the statement of the first view's search, the data upgrade,
// the backup) write nothing on stderr by default; QN_DEBUG=1 brings their diagnostics there.
TEST_F(StartWordsTest, TheProgramsDiagnosticsStayOffStderrUnlessAskedFor)
{
    QNTest::TempDir home;
    const fs::path profile = File(QNProfileLock::FileName).parent_path();
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "QN_DEBUG=1" : "by default");
        QProcessEnvironment environment = Offscreen(home.Path());
        if (asked)
            environment.insert(QStringLiteral("QN_DEBUG"), QStringLiteral("1"));
        // Once it answers a later start, its start is done: it is asked to end.
        const QString folder = QString::fromStdString(profile.string());
        int code = 0;
        bool terminated = false;
        const std::string said = RunProgram(profile, {}, environment, code, [&](QProcess& program) {
            if (!terminated && QNInstanceChannel::SendToRunning(folder, {}, 200)) {
                terminated = true;
                ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
            }
        });
        EXPECT_TRUE(terminated);
        EXPECT_EQ(code, 0) << said;
        EXPECT_TRUE(fs::exists(File("backup1.db")));
        if (asked) {
            EXPECT_NE(said.find("SELECT "), std::string::npos) << said;
        } else {
            for (const char* diagnostic : {"Backup: ", "Adding ", "SELECT ", "Start-up: ", "Catalogue: "})
                EXPECT_EQ(said.find(diagnostic), std::string::npos) << said;
        }
        fs::remove(File("backup1.db"));
    }
}

} // namespace
