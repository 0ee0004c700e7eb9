// qncatalogue: the picture catalogue. Run it in the profile folder (the launcher,
// desktop/package/qncatalogue-launcher.sh, and scripts/run do). QNCommandLine says what it
// takes on its command line.

#include "database/sqlite/SQLiteDatabase.h"
#include "app/ProfileUpdate.h"
#include "app/QNApplication.h"
#include "app/QNCommandLine.h"
#include "app/QNDisplayProbe.h"
#include "app/QNGuardedApplication.h"
#include "app/QNInstanceChannel.h"
#include "app/QNOpenedFiles.h"
#include "app/QNProfileLock.h"
#include "app/QNSessionEnd.h"
#include "app/QNStopRequest.h"
#include "model/exceptions/DebugSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>

#ifndef QN_VERSION
#define QN_VERSION "0"
#endif

namespace {

// How long a later start waits for a run that holds the profile to begin listening.
constexpr int StartWaitMs = 10000;

// Hands the files to the run on the profile. A run that holds the profile listens once its own
// start is done (a second or two): this start waits for it that long rather than taking its
// silence for a refusal (a note not yet rewritten by a holder that has just taken the lock, or
// the clean end of one about to let go, is waited out too). One that makes its exit backup is
// waited for by the start itself.
bool HandOver(const QString& profile, const QStringList& files)
{
    const std::string lock = (std::filesystem::path(profile.toStdString()) / QNProfileLock::FileName).string();
    return QNInstanceChannel::SendToStarting(
        profile, files, [&lock] { return QNProfileLock::IsHeldElsewhere(lock) && !QNProfileLock::HolderIsExiting(lock); },
        StartWaitMs);
}

} // namespace

int main(int argc, char** argv)
{
    // Read before any window system is touched: --help and --version need no display.
    const QNCommandLine line = QNCommandLine::Parse(argc, argv);
    switch (line.GetAction()) {
    case QNCommandLine::Action::Help:
        std::fputs(QNCommandLine::UsageText("qncatalogue").c_str(), stdout);
        return 0;
    case QNCommandLine::Action::Version:
        std::fputs(QNCommandLine::VersionText(QN_VERSION).c_str(), stdout);
        return 0;
    case QNCommandLine::Action::Error:
        std::fprintf(stderr, "qncatalogue: %s\nTry 'qncatalogue --help' for more information.\n",
                     line.ErrorText().c_str());
        return QNCommandLine::ExitUsage;
    case QNCommandLine::Action::UpdateProfile: {
        QCoreApplication tool(argc, argv);
        return ProfileUpdate::RunCommand(QString::fromStdString(line.ShippedFolder()),
                                         QString::fromStdString(line.HelpFolder()));
    }
    case QNCommandLine::Action::Run:
        break;
    }

    QStringList files;
    const QString profile = QDir::currentPath();
    {
        // A program already running on this profile takes the files (or comes to the front).
        // Done before the window system is touched, so that a start without a display hands
        // its files over too.
        QCoreApplication handOver(argc, argv);
        for (const std::string& file : line.Files())
            files << QFileInfo(QString::fromStdString(file)).absoluteFilePath();
        if (HandOver(profile, files))
            return 0;
    }
    // Qt aborts when it finds no display: say why instead.
    std::string noDisplay;
    if (!QNDisplayProbe::Reachable(noDisplay))
        return QNDisplayProbe::RefuseStart(profile.toStdString(), noDisplay);

    QNGuardedApplication qt(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qncatalogue"));
    QCoreApplication::setOrganizationName(QStringLiteral("qncatalogue"));

    // Ctrl+C or a termination request ends the program the normal way (backup, settings
    // saved), also while a dialog or message box is open, before the main loop too.
    QNStopRequest::InstallSignalHandlers();
    QTimer stopWatch;
    QObject::connect(&stopWatch, &QTimer::timeout, &qt, [] { QNStopRequest::Poll(); });
    stopWatch.start(200);

    SQLiteDatabase database;
    // Searches read beside the window's writes.
    SQLiteDatabase::SetWriteAheadLog(true);
    int code = 1;
    {
        QNApplication app;
        // Two starts at once: the one that took the profile first gets this one's files.
        app.SetHandOver([&profile, &files] { return HandOver(profile, files); });
        if (QNGuardedApplication::Guard(QNGuardedApplication::Stage::Start, [&app] { return app.InitInstance(); })) {
            // Later starts hand their files over until the exit begins.
            // The window of now: a recovery at start replaces the first one.
            QNOpenedFiles opened([&app] { return app.GetMainFrame(); });
            QNInstanceChannel channel;
            QString reason;
            if (!channel.Listen(profile, [&opened](const QStringList& more) { opened.Open(more); },
                                &reason))
                QN::DebugOutput("Later starts cannot hand their files over: " + reason.toStdString());
            if (!files.isEmpty())
                opened.Open(files);
            // A session or display that ends exits as a termination request does.
            QNSessionEnd::Install(&app);
            code = QNStopRequest::Requested() ? 0 : qt.exec();
            // What was handed over but is not in the catalogue is named, not dropped.
            opened.TellLeftOver();
            QNSessionEnd::Uninstall();
        }
        if (!QNGuardedApplication::Guard(QNGuardedApplication::Stage::Exit, [&app] {
                app.ExitInstance();
                return true;
            }))
            code = code == 0 ? 1 : code;
        else if (app.HandedOver())
            code = 0;
    }
    return code;
}
