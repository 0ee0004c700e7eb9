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
//   crash_import_child --convert PROFILE       every picture exported into the folder "out",
//                                              by turns as loose PNG files and as smaller
//                                              copies in one archive, over and over
//   crash_import_child --replace PROFILE       every picture exported into the folder "out" over
//                                              what the round before exported there (Yes to
//                                              each "Replace it?"), by turns into one archive
//                                              and as loose copies, over and over
//   crash_import_child --convert-dies PROFILE  the loose PNG export into "out", ended by the
//                                              process itself the moment the picture writer
//                                              makes its file beside a target
//   crash_import_child --delete PROFILE FILE...  the files imported, "imported" printed, and the
//                                              pictures the import added deleted, over and over
//   crash_import_child --delete-dies PROFILE   the first picture deleted inside a transaction
//                                              whose commit ends the process before the file
//                                              goes (the kill between commit and removal)
//   crash_import_child --edit-dies PROFILE ID STEP  the picture turned right, trimmed to 70 %
//                                              and saved in the image editor; the process kills
//                                              itself (SIGKILL) at the step: "read" (the new
//                                              file written and read, nothing committed),
//                                              "segments" (a JPEG's header rewritten beside the
//                                              new file), "noted" (the entry describes the new
//                                              file, not yet in place), "replaced" (the new file
//                                              in place), "full" (the disk full from there on)
//                                              or "saved" (after the save); after a save it
//                                              prints "changed" or "unchanged" and the boxes
//                                              shown
//
// Prints "importing" once the catalogue is open and the first run begins, and "done" after
// each run.

#include "system/QNPrompt.h"
#include "model/exceptions/QNException.h"
#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "core/RemovalNote.h"
#include "database/DatabaseTransaction.h"
#include "database/sqlite/SQLiteStatement.h"
#include "export/QNExportEngine.h"
#include "xml/XercesDataElementManager.h"
#include "import/QNImportEngine.h"
#include "files/ImageFileHelpers.h"
#include "files/QNLeftoverJournal.h"
#include "files/PictureFileHashes.h"
#include "editor/CanvasMouse.h"
#include "editor/QNImageEditor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <sys/inotify.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the message boxes said.
std::string& Asked()
{
    static std::string asked;
    return asked;
}

std::vector<long> ImageIds()
{
    std::vector<long> ids;
    QN::SQLiteStatement::RunText(QN_SQL_SITE(16), "SELECT imageId FROM QNImage ORDER BY imageId",
                                 [&](const QN::SQLiteRow& row) { ids.push_back(row.Long(0)); });
    return ids;
}

std::vector<Image*> AllImages()
{
    std::vector<Image*> images;
    for (long id : ImageIds())
        images.push_back(ImageManager::Instance().GetImageById(id));
    return images;
}

std::unique_ptr<QNExportEngine> NewExport(int round)
{
    auto out = std::make_unique<QNExportEngine>(AllImages());
    out->SetTargetFolder((std::filesystem::current_path() / "out").string());
    // Loose files converted whole (the writer's file beside each for a while), or smaller
    // copies in one archive.
    if (round % 2) {
        out->SetFormatOption(XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", 2));
    } else {
        out->SetWidthLimit(320);
        out->SetPackaging(QNExportEngine::OneArchive);
    }
    return out;
}

// Ends the process (exit code 9) the moment a file whose name dies says yes to appears in the
// folder.
void DieWhenCreated(const std::string& folder, std::function<bool(const std::string&)> dies)
{
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd < 0 || ::inotify_add_watch(fd, folder.c_str(), IN_CREATE) < 0)
        std::_Exit(4);
    std::thread([fd, dies = std::move(dies)] {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0)
                std::_Exit(4);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (dies(event->len ? event->name : ""))
                    std::_Exit(9);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }).detach();
}

// The picture writer's file, while it is being written: a hidden file other than the export's
// private folder and its probe of how the folder compares names.
void DieWhenTheWriterBegins(const std::string& folder)
{
    DieWhenCreated(folder, [](const std::string& name) {
        return name.size() > 1 && name[0] == '.' && name.rfind(".qnexport-", 0) != 0 &&
               name.rfind(".qncase-probe-", 0) != 0;
    });
}

// The loops: each ends only with the kill.
int RunCatalogueOperation(const std::string& operation, const char* profile, const QStringList& files)
{
    std::filesystem::current_path(profile);
    std::filesystem::create_directories("volume");
    // As the program's start-up sets them.
    QNLeftoverJournal::SetPath((std::filesystem::current_path() / "qncatalogue.leftovers").string());
    PictureFileHashes::SetEditNotePath((std::filesystem::current_path() / "qncatalogue.edits").string());
    RemovalNote::Install(&QNLeftoverJournal::NoteRemovalAfterCommit, &QNLeftoverJournal::Clear);
    SQLiteDatabase database;
    SQLiteDatabase::SetWriteAheadLog(true);
    try {
        if (!Database::Connect())
            return 3;
        std::puts("importing");
        std::fflush(stdout);
        for (int round = 0;; ) {
            if (operation == "--backup") {
                Database::Backup();
            } else if (operation == "--exit-backup") {
                Database::Disconnect();
                Database::Backup();
                Database::Connect();
            } else if (operation == "--convert") {
                // What the earlier round exported is the user's: a new round starts empty.
                std::filesystem::remove_all("out");
                std::filesystem::create_directories("out");
                const auto out = NewExport(++round);
                if (!out->RunExport())
                    std::fprintf(stderr, "export: %s\n", out->LastFailure().toStdString().c_str());
            } else if (operation == "--replace") {
                // What the round before exported stays, to be replaced.
                std::filesystem::create_directories("out");
                QNExportEngine out(AllImages());
                out.SetTargetFolder((std::filesystem::current_path() / "out").string());
                out.SetPackaging(++round % 2 ? QNExportEngine::OneArchive : QNExportEngine::SeparateFiles);
                if (!out.RunExport())
                    std::fprintf(stderr, "export: %s\n", out.LastFailure().toStdString().c_str());
            } else if (operation == "--convert-dies") {
                std::filesystem::remove_all("out");
                std::filesystem::create_directories("out");
                DieWhenTheWriterBegins("out");
                const auto out = NewExport(1);
                out->RunExport();
                return 3;
            } else if (operation == "--delete") {
                const std::vector<long> before = ImageIds();
                QNImportEngine engine;
                engine.SetWorkerCount(2);
                engine.SetDuplicatePolicy(2);
                engine.RunFileImport(files);
                std::puts("imported");
                std::fflush(stdout);
                for (long id : ImageIds())
                    if (std::find(before.begin(), before.end(), id) == before.end()) {
                        ImageManager::Instance().GetImageById(id); // deletes go through the cache
                        ImageManager::Instance().DeleteImage(id, false);
                    }
            } else if (operation == "--delete-dies") {
                const std::vector<long> ids = ImageIds();
                if (ids.empty())
                    return 3;
                ImageManager::Instance().GetImageById(ids.front());
                DatabaseTransaction transaction;
                // Runs first after the commit, before the delete's own removal of the file.
                transaction.AfterCommit([] { std::_Exit(9); });
                ImageManager::Instance().DeleteImage(ids.front(), false);
                transaction.Commit();
                return 3;
            } else if (operation == "--edit-dies") {
                Image* image = ImageManager::Instance().GetImageById(files.value(0).toLong());
                const std::string end = files.value(1).toStdString();
                auto* editor = new QNImageEditor(image);
                editor->show();
                while (editor->Canvas()->IsLoading())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                for (int i = 0; i < 5; ++i)
                    QCoreApplication::processEvents();
                using Step = PictureFileHashes::Step;
                PictureFileHashes::SetStepHook([end](Step step) {
                    if ((end == "read" && step == Step::ReplacementRead) ||
                        (end == "noted" && step == Step::ReplacementNoted) ||
                        (end == "replaced" && step == Step::Replaced))
                        ::raise(SIGKILL);
                    // The disk is full from the moment the new file is in place.
                    if (end == "full" && step == Step::Replaced)
                        throw QNException(1, "crash child", 0, "No space left on device");
                });
                // A JPEG's header segments rewritten beside the writer's file.
                if (end == "segments")
                    DieWhenCreated("repository", [](const std::string& name) {
                        for (const std::string suffix : {".comment", ".segments"})
                            if (name.size() > suffix.size() &&
                                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                                return true;
                        return false;
                    });
                if (!editor->ExecuteCommand(QNImageEditor::CommandRotateCW) ||
                    !QNEditorTest::TrimAroundMiddle(*editor, 0.7))
                    return 3;
                try {
                    editor->SaveEditedImage();
                } catch (const QNException& e) {
                    std::fprintf(stderr, "save failed: %s\n", e.GetMessage().c_str());
                    return 3;
                }
                // Saved: the editor has nothing left to save, and says so when it was told of
                // a failure after the rename.
                std::printf("%s %s\n", editor->IsChanged() ? "changed" : "unchanged", Asked().c_str());
                std::fflush(stdout);
                ::raise(SIGKILL);
                return 3;
            } else if (operation == "--move") {
                const std::vector<Image*> images = AllImages();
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
    const std::string operation = argc >= 3 && argv[1][0] == '-' ? argv[1] : std::string();
    // Nobody answers message boxes here; the replacing export says Yes to its questions.
    const bool yes = operation == "--replace";
    QNPrompt::ScopedHandler answer([yes](const QNPrompt::Request& request) {
        Asked() += "[" + request.text.toStdString() + "]";
        if (yes && request.buttons.testFlag(QMessageBox::Yes))
            return QMessageBox::Yes;
        return request.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
    });
    if (!operation.empty()) {
        QStringList files;
        for (int i = 3; i < argc; ++i)
            files.push_back(QString::fromLocal8Bit(argv[i]));
        return RunCatalogueOperation(operation, argv[2], files);
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: crash_import_child PROFILE WORKERS FILE...\n");
        return 2;
    }
    std::filesystem::current_path(argv[1]);
    SQLiteDatabase database;
    SQLiteDatabase::SetWriteAheadLog(true);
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
    // The same files go in round after round.
    engine.SetDuplicatePolicy(2);
    std::puts("importing");
    std::fflush(stdout);
    for (;;) {
        engine.RunFileImport(paths);
        std::puts("done");
        std::fflush(stdout);
    }
}
