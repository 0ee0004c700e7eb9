// Start-up to the main window and exit with its backup, on a catalogue of 100,000 pictures
// whose thumbnails are as large as the import stores (about 3.6 KB of text each).
//
//   bench_startup [--pictures=N] [--files] [--minutes=M] [--benchmark_filter=...]
//                                        (N defaults to 100,000, M to 10)
//
// --files: the repository folder holds one file per picture under its entry's name (small
// files), as a real catalogue's does, from the first benchmark on.
//
// The program's own start (QNApplication::InitInstance: the XML stores, the profile lock, the
// catalogue, the main window) and exit (QNApplication::ExitInstance: the two-generation backup,
// the settings), in a profile made once in a temporary folder and removed at the end.
//   StartUp/<cold|warm>/<clean|unclean>  the previous run ended cleanly, or died (the lock's
//                                        file holds a process id)
//   Exit/<cold|warm>/<changed|unchanged> with both backup generations in place; changed: one
//                                        picture's row written during the run; unchanged: the
//                                        catalogue is compared with the newest generation by
//                                        its digest (one read, nothing written)
//   ExitDuringCheck                      the exit 2 s after a start that checks the catalogue
//                                        behind the window (cold)
//   ExitEarly/<clean>                    the exit right after a start (clean or unclean end
//                                        before) and one change, in the first seconds of the
//                                        run: the newest generation's check has not ended
//                                        (cold; an unclean start waits for its catalogue check)
//   CopyAtExitEarly/<clean>              a plain copy of the catalogue (as PlainCopy) at the
//                                        moment of ExitEarly's exit, the page cache as full
//                                        as then: the measure for it in the same state
//   FirstSeconds/<clean|unclean>         the longest window-thread gap in the first 30 s, with
//                                        Browse, Search and Catalogue opened (cold)
//   FirstMinutes/<clean|unclean>         the longest window-thread gap in the first minutes
//                                        (--minutes=M, 10 by default) after a cold start:
//                                        Browse opened, then Search with every picture found
//                                        and selected, then Catalogue with all of them, selected
//                                        there too, while the start's checks, the look at the
//                                        repository, the hashing and the backups run behind;
//                                        held_after_check_s: how long writes stayed refused
//                                        after the catalogue's check had passed
//   PlainCopy/<cold|warm>                the catalogue file copied and written to the disk
//                                        (read, write, fsync), the measure for the exit
//   RepositoryScan                       the start's look for repository files no entry owns,
//                                        one file per picture (last: it fills the repository)
// The start is measured to the main window (InitInstance and the events it posted); checks
// that run behind the window are not part of it.
// Cold: the catalogue and its backups are written to disk and dropped from the page cache
// (fsync, then posix_fadvise POSIX_FADV_DONTNEED) before every run; as root the whole page
// cache is dropped too (/proc/sys/vm/drop_caches), the repository's folder included.

#include "SearchCatalogue.h"

#include "app/QNApplication.h"
#include "app/QNGuardedApplication.h"
#include "app/QNProfileLock.h"
#include "app/QNSplashWnd.h"
#include "frame/QNMainFrame.h"
#include "system/QNPrompt.h"
#include "commands/QNWriteHold.h"
#include "browse/QNBrowseSearch.h"
#include "frame/QNModeViewCommands.h"
#include "model/search/Search.h"
#include "tray/QNImageTray.h"
#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "core/ImageManager.h"
#include "import/RepositorySetAside.h"
#include "model/definitions/EnumerationOption.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesUserFile.h"
#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/sqlite/SQLiteStatement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>

#include "PageCache.h"
#include "ProcessStatus.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int g_pictures = 100000;
int g_minutes = 10;
bool g_files = false;
fs::path g_profile;
QApplication* g_qt = nullptr;

void Fail(const std::string& what) { throw std::runtime_error(what); }

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        Fail(message);
    }
}

// One thumbnail text per picture: letters in the alphabet of the stored encoding, 3.6 KB.
void AddThumbnails(const std::string& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        Fail("cannot open " + path);
    Exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO QNThumbnail (imageId, thumbnail) VALUES (?, ?)", -1, &insert, nullptr);
    std::mt19937 random(7);
    std::string text(3600, 'a');
    for (int id = 1; id <= g_pictures; ++id) {
        for (char& c : text)
            c = static_cast<char>('0' + random() % 64);
        sqlite3_bind_int(insert, 1, id);
        sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            Fail(sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// Lets the checks that a start runs behind the window end (a session longer than them), so
// that the exit sees a checked catalogue.
void AwaitChecks(QNApplication& app)
{
#if __has_include("app/QNStartupCheck.h")
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (app.IsCheckingCatalogue() && std::chrono::steady_clock::now() < deadline)
        g_qt->processEvents(QEventLoop::AllEvents, 50);
    // The newest generation too: a run too short for its check reads it at the exit.
    while (!SQLiteDatabase::IsFirstGenerationChecked() && std::chrono::steady_clock::now() < deadline)
        g_qt->processEvents(QEventLoop::AllEvents, 50);
    // And the look at the repository's files (an exit that cuts it short has it done again).
    while (app.IsLookingAtRepository() && std::chrono::steady_clock::now() < deadline)
        g_qt->processEvents(QEventLoop::AllEvents, 50);
#else
    (void)app;
#endif
}

using QNBench::Evict;

void EvictCatalogue()
{
    for (const char* name : {"catalogue.db", "backup1.db", "backup2.db"})
        Evict(g_profile / name);
    // As root: every cached page and the folders' entries and inodes.
    ::sync();
    if (std::FILE* drop = std::fopen("/proc/sys/vm/drop_caches", "w")) {
        std::fputs("3\n", drop);
        std::fclose(drop);
    }
}

// One small file per picture under its entry's name (a preview for one on another storage).
void FillRepository()
{
    const fs::path repository = g_profile / "repository";
    if (!fs::is_empty(repository))
        return;
    const auto started = std::chrono::steady_clock::now();
    long made = 0;
    QN::SQLiteStatement::RunText(QN_SQL_SITE(16), "SELECT imageId, formatId, storageId FROM QNImage",
                                 [&](const QN::SQLiteRow& row) {
                                     const long id = row.Long(0);
                                     const EnumerationOption* format =
                                         XercesDataElementManager::Instance().OptionByCode(
                                             "MetadataTechnicalFormat", static_cast<int>(row.Long(1)));
                                     const std::string name =
                                         row.Long(2) == 1 ? ImageManager::RepositoryFileName(
                                                                id, format ? format->GetExtension() : "")
                                                          : ImageManager::PreviewFileName(id);
                                     std::ofstream(repository / name).put('\0');
                                     ++made;
                                 });
    std::fprintf(stderr, "repository of %ld files made in %.1f s\n", made,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

// The files as old as the catalogue's, as far as the start's look can tell: it reads the files
// changed since a day before the newest import, and the pictures' import dates are put two
// days ahead, so that it reads none of them (a real catalogue's files are older than its
// newest import, all but the newest few). The backups are the same catalogue.
void ImportedAfterTheFiles()
{
    const std::time_t later = std::time(nullptr) + 2 * 24 * 60 * 60;
    std::tm t{};
    ::localtime_r(&later, &t);
    const std::string catalogue = (g_profile / "catalogue.db").string();
    sqlite3* db = nullptr;
    if (sqlite3_open(catalogue.c_str(), &db) != SQLITE_OK)
        Fail("cannot open " + catalogue);
    const std::string sql = "UPDATE QNImage SET importDate = " +
                            std::to_string((t.tm_year + 1900) * 10000L + (t.tm_mon + 1) * 100 + t.tm_mday) +
                            ", importTime = " + std::to_string(t.tm_hour * 10000L + t.tm_min * 100 + t.tm_sec);
    Exec(db, sql.c_str());
    Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
    for (const char* backup : {"backup1.db", "backup2.db"})
        fs::copy_file(catalogue, g_profile / backup, fs::copy_options::overwrite_existing);
}

void ResetStores()
{
    if (QNSplashWnd* splash = QNSplashWnd::Current())
        delete splash;
    XercesConfigurationFile::ResetInstance();
    XercesUserFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    XercesDataElementManager::ResetInstance();
    ImageManager::ResetInstance();
}

void MakeProfile()
{
    const fs::path source = fs::path(QN_SOURCE_ROOT_DIR);
    // Under TMPDIR when it is set (a disk with room for a million pictures' files).
    std::string pattern = (fs::temp_directory_path() / "qnbench-startup-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        Fail("no temporary folder");
    g_profile = pattern;
    for (const auto& e : fs::directory_iterator(source / "data" / "profile"))
        if (e.is_regular_file())
            fs::copy_file(e.path(), g_profile / e.path().filename());
    fs::create_directories(g_profile / "repository");
    // No first-run wizard.
    const fs::path configuration = g_profile / "QNConfiguration.xml";
    std::ifstream in(configuration);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::string on = "<FirstRun>true</FirstRun>";
    if (const auto at = text.find(on); at != std::string::npos)
        text.replace(at, on.size(), "<FirstRun>false</FirstRun>");
    std::ofstream(configuration) << text;

    const auto started = std::chrono::steady_clock::now();
    QNBench::CatalogueShape shape;
    shape.pictures = g_pictures;
    const std::string catalogue = (g_profile / "catalogue.db").string();
    QNBench::MakeSearchCatalogue(catalogue, (source / "data" / "catalogue.sql").string(), shape);
    AddThumbnails(catalogue);
    {
        // Hashed by an earlier run: the background hashing finds nothing to write, so that an
        // unchanged run is one.
        sqlite3* db = nullptr;
        if (sqlite3_open(catalogue.c_str(), &db) != SQLITE_OK)
            Fail("cannot open " + catalogue);
        Exec(db, "INSERT INTO QNImageHash (imageId) SELECT imageId FROM QNImage");
        sqlite3_close(db);
    }
    fs::copy_file(catalogue, g_profile / "backup1.db");
    fs::copy_file(catalogue, g_profile / "backup2.db");
    std::fprintf(stderr, "catalogue of %d pictures, %.0f MB, made in %.1f s\n", g_pictures,
                 static_cast<double>(fs::file_size(catalogue)) / 1e6,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    if (::chdir(g_profile.c_str()) != 0)
        Fail("cannot enter the profile");
}

// What the previous run left in the lock's file: a clean end (an exit recorded it) or the
// process id of a run that died.
void PrepareLock(bool clean)
{
    if (!clean) {
        std::ofstream(g_profile / QNProfileLock::FileName) << "4242\n";
        return;
    }
    // A start and an exit that record the clean end for the catalogue as it is.
    ResetStores();
    QNApplication app;
    if (!app.InitInstance())
        Fail("the start failed");
    AwaitChecks(app);
    app.ExitInstance();
}

void StartUp(benchmark::State& state)
{
    const bool cold = state.range(0) != 0;
    const bool clean = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        PrepareLock(clean);
        ResetStores();
        if (cold)
            EvictCatalogue();
        auto app = std::make_unique<QNApplication>();
        state.ResumeTiming();
        const bool started = app->InitInstance();
        g_qt->processEvents();
        state.PauseTiming();
        if (!started)
            Fail("the start failed");
        app->ExitInstance();
        app.reset();
        state.ResumeTiming();
    }
}

void Exit(benchmark::State& state)
{
    const bool cold = state.range(0) != 0;
    const bool changed = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetStores();
        auto app = std::make_unique<QNApplication>();
        if (!app->InitInstance())
            Fail("the start failed");
        g_qt->processEvents();
        AwaitChecks(*app);
        if (changed) {
            try {
                QN::SQLiteStatement::RunText(QN_SQL_SITE(16),
                                             "UPDATE QNImage SET camera = hex(randomblob(4)) WHERE imageId = 1");
            } catch (const QNException& e) {
                Fail("the change failed: " + e.GetMessage());
            }
        }
        if (cold)
            EvictCatalogue();
        state.ResumeTiming();
        app->ExitInstance();
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}

// The exit two seconds after a start that checks the catalogue behind the window (the previous
// run died), the page cache dropped before the start: the check is still running.
void ExitDuringCheck(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        PrepareLock(false);
        ResetStores();
        EvictCatalogue();
        auto app = std::make_unique<QNApplication>();
        if (!app->InitInstance())
            Fail("the start failed");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < until)
            g_qt->processEvents(QEventLoop::AllEvents, 20);
        state.counters["checking_at_exit"] = app->IsCheckingCatalogue() ? 1 : 0;
        state.ResumeTiming();
        app->ExitInstance();
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}

// A start to the main window (not timed), cold, after a clean or unclean end.
std::unique_ptr<QNApplication> StartCold(bool clean)
{
    PrepareLock(clean);
    ResetStores();
    EvictCatalogue();
    auto app = std::make_unique<QNApplication>();
    if (!app->InitInstance())
        Fail("the start failed");
    return app;
}

// A cold start (clean or unclean end before) whose checks behind the window have ended (an
// unclean start's change waits for its catalogue check, as the user's must), and one change:
// the moment of ExitEarly's exit.
std::unique_ptr<QNApplication> StartAndChange(bool clean)
{
    auto app = StartCold(clean);
    g_qt->processEvents();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while ((app->IsCheckingCatalogue() || app->IsLookingAtRepository()) &&
           std::chrono::steady_clock::now() < deadline)
        g_qt->processEvents(QEventLoop::AllEvents, 20);
    try {
        QN::SQLiteStatement::RunText(QN_SQL_SITE(16),
                                     "UPDATE QNImage SET camera = hex(randomblob(4)) WHERE imageId = 1");
    } catch (const QNException& e) {
        Fail("the change failed: " + e.GetMessage());
    }
    return app;
}

// The catalogue read and written to a new file and to the disk (read, write, fsync), the file
// removed and dropped from the page cache afterwards.
void CopyCatalogue(const fs::path& target)
{
    std::vector<char> buffer(1 << 20);
    const int in = ::open((g_profile / "catalogue.db").c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0)
        Fail("cannot copy the catalogue");
    for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0;)
        if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got)
            Fail("the copy failed");
    ::fsync(out);
    ::close(out);
    ::close(in);
}

// The exit in the first seconds of a run with one change (the start's checks behind the window
// still running), cold. The copy measures for it are PlainCopy/cold and CopyAtExitEarly.
void ExitEarly(benchmark::State& state)
{
    const bool clean = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = StartAndChange(clean);
        state.counters["newest_checked_at_exit"] = SQLiteDatabase::IsFirstGenerationChecked() ? 1 : 0;
        state.ResumeTiming();
        app->ExitInstance();
        state.PauseTiming();
        app.reset();
        state.ResumeTiming();
    }
}

// A plain copy of the catalogue at the moment of ExitEarly's exit, in the same state of the
// page cache (a full one makes every write of a large file slower, the exit's copy as this).
void CopyAtExitEarly(benchmark::State& state)
{
    const bool clean = state.range(0) != 0;
    const fs::path target = g_profile / "plain-copy.db";
    for (auto _ : state) {
        state.PauseTiming();
        auto app = StartAndChange(clean);
        state.ResumeTiming();
        CopyCatalogue(target);
        state.PauseTiming();
        Evict(target);
        fs::remove(target);
        app->ExitInstance();
        app.reset();
        state.ResumeTiming();
    }
}

// The first 30 seconds after a start (cold, clean or unclean end before), Browse opened after 4
// s, Search after 8 s and Catalogue after 12 s: the longest time the window's thread went
// without running a 10 ms timer (longest_gap_ms), the start itself not included.
void FirstSeconds(benchmark::State& state)
{
    const bool clean = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = StartCold(clean);
        QNMainFrame* frame = app->GetMainFrame();
        QElapsedTimer clock;
        double last = 0;
        double longest = 0;
        QTimer ticks;
        ticks.setInterval(10);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const double now = clock.nsecsElapsed() / 1e6;
            longest = std::max(longest, now - last);
            last = now;
        });
        const std::vector<std::pair<int, int>> modes = {{4000, 5}, {8000, 4}, {12000, 3}};
        std::size_t next = 0;
        clock.start();
        ticks.start();
        while (clock.elapsed() < 30000) {
            if (next < modes.size() && clock.elapsed() >= modes[next].first)
                frame->SetMode(modes[next++].second);
            g_qt->processEvents(QEventLoop::AllEvents, 5);
        }
        ticks.stop();
        state.counters["longest_gap_ms"] = longest;
        app->ExitInstance();
        app.reset();
        state.ResumeTiming();
    }
}

using QNBench::StatusMegabytes;

// The first minutes after a cold start with every picture selected in Search and then in
// Catalogue mode, the checks and jobs behind the window running meanwhile. Reported: the longest
// gap of a 10 ms timer on the window's thread (longest_gap_ms) and when it came (at_s), the
// longest in each phase, when the catalogue check and the repository look ended, and the peak
// resident memory. Gaps over 250 ms are told on stderr as they come.
void FirstMinutes(benchmark::State& state)
{
    const bool clean = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = StartCold(clean);
        QNMainFrame* frame = app->GetMainFrame();
        std::ofstream("/proc/self/clear_refs") << "5";
        QElapsedTimer clock;
        double last = 0;
        double longest = 0;
        double longestAt = 0;
        std::string phase = "start";
        std::vector<std::pair<std::string, double>> phases;
        QTimer ticks;
        ticks.setInterval(10);
        auto tick = [&] {
            const double now = clock.nsecsElapsed() / 1e6;
            const double gap = now - last;
            last = now;
            if (gap > longest) {
                longest = gap;
                longestAt = now / 1000;
            }
            if (phases.empty() || phases.back().first != phase)
                phases.emplace_back(phase, 0);
            phases.back().second = std::max(phases.back().second, gap);
            if (gap > 250)
                std::fprintf(stderr, "%8.1f s  gap %7.0f ms  (%s)\n", now / 1000, gap, phase.c_str());
        };
        QObject::connect(&ticks, &QTimer::timeout, tick);
        double checkedAt = -1;
        double lookedAt = -1;
        double releasedAt = -1;
        bool looking = false;
        auto traySettled = [](int count) {
            QNImageTray* tray = QNImageTray::Instance();
            return tray && !QNImageTray::IsLoaderRunning() && tray->GetTotalCount() >= count;
        };
        auto say = [&](const char* what) {
            phase = what;
            std::fprintf(stderr, "%8.1f s  %s\n", clock.elapsed() / 1000.0, what);
        };
        int stage = 0;
        int selected = 0;
        const qint64 end = static_cast<qint64>(g_minutes) * 60000;
        clock.start();
        ticks.start();
        while (clock.elapsed() < end) {
            g_qt->processEvents(QEventLoop::AllEvents, 5);
            tick();
            if (checkedAt < 0 && !app->IsCheckingCatalogue())
                checkedAt = clock.elapsed() / 1000.0;
            if (checkedAt >= 0 && releasedAt < 0 && !QNWriteHold::IsHeld())
                releasedAt = clock.elapsed() / 1000.0;
            if (app->IsLookingAtRepository())
                looking = true;
            else if (looking && lookedAt < 0)
                lookedAt = clock.elapsed() / 1000.0;
            QNImageTray* tray = QNImageTray::Instance();
            switch (stage) {
            case 0:
                if (clock.elapsed() >= 4000) {
                    say("browse");
                    frame->SetMode(5);
                    ++stage;
                }
                break;
            case 1:
                if (clock.elapsed() >= 8000) {
                    say("search_all");
                    frame->SetMode(4);
                    g_qt->processEvents();
                    QN::Search all;
                    all.SetMatchAll(true);
                    QNBrowseSearch::ShowResult(all, frame);
                    ++stage;
                }
                break;
            case 2:
                // Every accepted picture (a few in twenty are not).
                if (traySettled(1)) {
                    say("select_all");
                    tray->SelectAll(true);
                    ++stage;
                }
                break;
            case 3:
                if (clock.elapsed() >= 20000 && tray) {
                    say("catalogue_open");
                    const std::vector<Image*> images = tray->SelectedImages();
                    selected = static_cast<int>(images.size());
                    std::fprintf(stderr, "%8.1f s  %d selected\n", clock.elapsed() / 1000.0, selected);
                    QNModeViewCommands::CollectionToCatalogue(frame, images);
                    ++stage;
                }
                break;
            case 4:
                if (frame->CurrentMode() == 3 && traySettled(selected)) {
                    say("catalogue_select_all");
                    tray->SelectAll(true);
                    ++stage;
                }
                break;
            case 5:
                say("catalogue_idle");
                ++stage;
                break;
            default:
                break;
            }
        }
        ticks.stop();
        state.counters["longest_gap_ms"] = longest;
        state.counters["at_s"] = longestAt;
        state.counters["checked_s"] = checkedAt;
        state.counters["looked_s"] = lookedAt;
        state.counters["held_after_check_s"] = releasedAt < 0 ? -1 : releasedAt - checkedAt;
        state.counters["stages_done"] = stage;
        state.counters["selected"] = QNImageTray::Instance() ? QNImageTray::Instance()->GetSelectedCount() : 0;
        state.counters["rss_MB_peak"] = StatusMegabytes("VmHWM:");
        for (const auto& [name, gap] : phases)
            std::fprintf(stderr, "  %-22s longest gap %8.1f ms\n", name.c_str(), gap);
        QNImageTray::StopThumbnailLoader();
        app->ExitInstance();
        app.reset();
        state.ResumeTiming();
    }
}

void PlainCopy(benchmark::State& state)
{
    const bool cold = state.range(0) != 0;
    const fs::path target = g_profile / "plain-copy.db";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(target);
        if (cold)
            EvictCatalogue();
        state.ResumeTiming();
        CopyCatalogue(target);
        state.PauseTiming();
        Evict(target);
        state.ResumeTiming();
    }
    fs::remove(target);
}

// The look at the repository that every start makes for files no entry owns, with one file
// per picture under its entry's name (made once, empty), warm.
void RepositoryScan(benchmark::State& state)
{
    ResetStores();
    auto app = std::make_unique<QNApplication>();
    if (!app->InitInstance())
        Fail("the start failed");
    AwaitChecks(*app);
    const fs::path repository = g_profile / "repository";
    FillRepository();
    for (auto _ : state) {
        const RepositorySetAside::Waiting waiting = RepositorySetAside::Run(repository.string(), {});
        if (!waiting.files.empty())
            Fail("a file was set aside: " + waiting.files.front());
    }
    app->ExitInstance();
}

BENCHMARK(StartUp)
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->ArgNames({"cold", "clean"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(Exit)
    ->ArgsProduct({{1, 0}, {1, 0}})
    ->ArgNames({"cold", "changed"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(ExitDuringCheck)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(ExitEarly)->Arg(1)->Arg(0)->ArgName("clean")->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(CopyAtExitEarly)->Arg(1)->Arg(0)->ArgName("clean")->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(FirstSeconds)->Arg(1)->Arg(0)->ArgName("clean")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(FirstMinutes)->Arg(0)->Arg(1)->ArgName("clean")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(PlainCopy)->Arg(1)->Arg(0)->ArgName("cold")->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(RepositoryScan)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const bool files = std::strcmp(argv[i], "--files") == 0;
        const bool minutes = std::strncmp(argv[i], "--minutes=", 10) == 0;
        if (files || minutes || std::strncmp(argv[i], "--pictures=", 11) == 0) {
            if (files)
                g_files = true;
            else if (minutes)
                g_minutes = std::max(1, std::atoi(argv[i] + 10));
            else
                g_pictures = std::atoi(argv[i] + 11);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    char settings[] = "/tmp/qnbench-settings-XXXXXX";
    if (!::mkdtemp(settings))
        return 1;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromLocal8Bit(settings));
    QNGuardedApplication qt(argc, argv);
    g_qt = &qt;
    // QN_BENCH_DEBUG=1 shows what the program reports (a failed backup among it).
    const bool showDebug = std::getenv("QN_BENCH_DEBUG") != nullptr;
    const auto began = std::chrono::steady_clock::now();
    QN::SetDebugSink([showDebug, began](const std::string& line) {
        if (showDebug)
            std::fprintf(stderr, "%9.3f %s\n",
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(),
                         line.c_str());
    });
    // Every question gets its default: nothing waits for a user.
    QNPrompt::ScopedHandler prompts([](const QNPrompt::Request& r) {
        return r.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
    });
    QNSplashWnd::SetEnabled(false);
    SQLiteDatabase database;
    // As the program runs its catalogue.
    SQLiteDatabase::SetWriteAheadLog(true);
    int code = 0;
    try {
        MakeProfile();
        if (g_files) {
            // Through the program's own start, so that the names are those it gives.
            ResetStores();
            QNApplication app;
            if (!app.InitInstance())
                Fail("the start failed");
            FillRepository();
            AwaitChecks(app);
            app.ExitInstance();
            ImportedAfterTheFiles();
        }
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_startup: %s\n", e.what());
        code = 1;
    }
    std::error_code ec;
    fs::current_path("/", ec);
    fs::remove_all(g_profile, ec);
    fs::remove_all(settings, ec);
    return code;
}
