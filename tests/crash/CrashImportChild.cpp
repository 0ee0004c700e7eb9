// A process that imports pictures into a profile, run after run, until it is killed. The
// crash test kills it at random moments and then checks what the program's start-up makes of
// the profile.
//
//   crash_import_child PROFILE WORKERS FILE...
//
// Prints "importing" once the catalogue is open and the first run begins, and "done" after
// each run.

#include "controls/QNPrompt.h"
#include "core/QNException.h"
#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "import/QNImportEngine.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: crash_import_child PROFILE WORKERS FILE...\n");
        return 2;
    }
    std::filesystem::current_path(argv[1]);
    // Nobody answers message boxes here.
    QNPrompt::ScopedHandler answer([](const QNPrompt::Request& request) {
        return request.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
    });
    SQLiteDatabase database;
    try {
        if (!Database::Connect())
            return 3;
    } catch (const QNException& e) {
        std::fprintf(stderr, "cannot open the catalogue: %s\n", e.GetMessage().c_str());
        return 3;
    }
    QStringList paths;
    for (int i = 3; i < argc; ++i)
        paths.push_back(QString::fromLocal8Bit(argv[i]));
    QNImportEngine engine;
    engine.SetWorkerCount(std::atoi(argv[2]));
    std::puts("importing");
    std::fflush(stdout);
    for (;;) {
        engine.RunFileImport(paths);
        std::puts("done");
        std::fflush(stdout);
    }
}
