// A process that imports pictures into a profile, run after run, until it is killed. The
// crash test kills it at random moments and then checks what the program's start-up makes of
// the profile.
//
//   crash_import_child PROFILE WORKERS FILE...
//   crash_import_child --backup PROFILE        the backup on command, over and over
//   crash_import_child --exit-backup PROFILE   the backup at exit (catalogue closed), over and over
//   crash_import_child --recover PROFILE       the recovery from the backups, over and over
//   crash_import_child --move PROFILE          every picture exported onto an overspill volume
//                                              (folder "volume"), then re-imported, over and over
//
// Prints "importing" once the catalogue is open and the first run begins, and "done" after
// each run.

#include "controls/QNPrompt.h"
#include "model/QNException.h"
#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "database/sqlite/SQLiteStatement.h"
#include "export/QNExportEngine.h"
#include "import/QNImportEngine.h"
#include "tray/ImageFileHelpers.h"
#include "tray/QNLeftoverJournal.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The backup and recovery loops: each ends only with the kill.
int RunCatalogueOperation(const std::string& operation, const char* profile)
{
    std::filesystem::current_path(profile);
    std::filesystem::create_directories("volume");
    // As the program's start-up sets it.
    QNLeftoverJournal::SetPath((std::filesystem::current_path() / "qncatalogue.leftovers").string());
    SQLiteDatabase database;
    try {
        if (!Database::Connect())
            return 3;
        std::puts("importing");
        std::fflush(stdout);
        for (;;) {
            if (operation == "--backup") {
                Database::Backup();
            } else if (operation == "--exit-backup") {
                Database::Disconnect();
                Database::Backup();
                Database::Connect();
            } else if (operation == "--move") {
                std::vector<long> ids;
                QN::SQLiteStatement::RunText(QN_SQL_SITE(16), "SELECT imageId FROM QNImage ORDER BY imageId",
                                             [&](const QN::SQLiteRow& row) { ids.push_back(row.Long(0)); });
                std::vector<Image*> images;
                for (long id : ids)
                    images.push_back(ImageManager::Instance().GetImageById(id));
                QNExportEngine out(images);
                out.SetTargetFolder((std::filesystem::current_path() / "volume").string());
                out.SetExportType(QNExportEngine::Overspill);
                out.SetVolumeName("Crash volume");
                if (!out.RunExport())
                    std::fprintf(stderr, "export: %s\n", out.LastFailure().toStdString().c_str());
                for (Image* image : images) {
                    std::string reason;
                    if (!ReimportImage(image, &reason))
                        std::fprintf(stderr, "re-import: %s\n", reason.c_str());
                }
            } else if (operation == "--recover") {
                Database::RecoverFromBackup("recovery.db");
                Database::Connect();
            } else {
                std::fprintf(stderr, "unknown operation %s\n", operation.c_str());
                return 2;
            }
            std::puts("done");
            std::fflush(stdout);
        }
    } catch (const QNException& e) {
        std::fprintf(stderr, "%s failed: %s\n", operation.c_str(), e.GetMessage().c_str());
        return 3;
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Nobody answers message boxes here.
    QNPrompt::ScopedHandler answer([](const QNPrompt::Request& request) {
        return request.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
    });
    const std::string operation = argc >= 3 && argv[1][0] == '-' ? argv[1] : std::string();
    if (!operation.empty())
        return RunCatalogueOperation(operation, argv[2]);
    if (argc < 4) {
        std::fprintf(stderr, "usage: crash_import_child PROFILE WORKERS FILE...\n");
        return 2;
    }
    std::filesystem::current_path(argv[1]);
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
