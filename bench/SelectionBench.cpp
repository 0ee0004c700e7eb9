// Commands over a large selection, timed on the window's thread: a tray of N accepted pictures
// (100,000 unless --pictures=N says otherwise) in 20 groups and all with one author, all of
// them selected.
//
//   bench_selection [--pictures=N] [--files] [--behind] [--stop-after=STEP] [--benchmark_filter=...]
//
// --files: the repository folder holds one small file per picture under its entry's name, as
// a real catalogue's does, and WindowGaps starts with the page cache dropped (as root).
//
//   SelectAllWithGroupsBlock  Select all in the tray, then the groups block made for the whole
//                             selection (its ticks and conflict marks), as the metadata
//                             explorer does after a selection change;
//   GroupBrowsePanel          the group browse panel's refresh for the whole selection;
//   AuthorBlock               the author block's view of the whole selection;
//   GroupSave                 one group ticked in the groups block and saved for every picture
//                             (longest_gap_ms: the longest the window's thread went without
//                             running a 10 ms timer meanwhile).
//   LogAndExit/<folds>        the log's largest size during a group save of every picture, a
//                             store of 60,000 and a store of every picture (one field each),
//                             the log folded by the program's fold thread (1) or by SQLite in
//                             the commits (0), then the exit's close and backup against a plain
//                             copy of the catalogue made just before them (log_MB_*, close_s,
//                             exit_s, copy_s, exit_to_copy; copy_after_s: one made after them);
//   WindowGaps                the main window driven through the steps below, each measured as
//                             the longest gap of a 10 ms timer on the window's thread (the step's
//                             own call included) until the step has settled:
//       main_menu          the first view (the main menu and its three counts);
//       search_all         Search mode, then every accepted picture found and loaded into the
//                          tray (the loader's batches, the status line, the idle updates);
//       select_all         select all in the tray with the metadata explorer showing;
//       idle_selected      two seconds of idle command updates with every picture selected;
//       catalogue_open     every picture selected in Search mode taken to Catalogue mode: the
//                          id-list loader fills the tray (its repaints and the status line);
//       catalogue_select_all  select all there, the explorer editable;
//       catalogue_group_save  one group ticked in the explorer's groups block and saved for
//                          every picture (sliced, behind a progress window);
//       catalogue_field_save  one field of the general block (light) changed for every picture
//                          and saved: the explorer stores every picture (sliced);
//       catalogue_leave    back to the main menu, its counts again: the explorer goes (what it
//                          must store looked for among all it shows), the tray with it;
//       browse             Browse mode (by date);
//       browse_by_group    the browse choice switched to groups (the counts per group);
//       group_load         one group (a twentieth of the pictures) chosen: its pictures loaded;
//       group_select_all   select all of that group's pictures;
//       group_tick         another group ticked for them in the group list;
//       all_load           the all-pictures item chosen: every picture loaded;
//       all_select_all     select all of them;
//       all_tick           a third group ticked for every picture in the group list;
//       half_tick          the second half of the pictures unselected, a fourth group ticked
//                          for the first half.
//                             rss_MB: resident memory with the whole catalogue in the tray;
//                             rss_MB_selected: the same once all of it is selected;
//                             rss_MB_group_save: after the group save in Catalogue mode;
//                             rss_MB_peak: the most resident memory the process had up to
//                             leaving Catalogue mode (VmHWM, also printed for each step).
// --behind: from the first step of WindowGaps to leaving Catalogue mode the work that a start
// after an unclean end runs behind the window runs beside it, over and over, as the program
// runs it (on threads that give way to the window): the check of every page of the catalogue
// and the look at the repository's files (with --files, a million of them at a million).
// --stop-after=STEP ends the process right after that step of WindowGaps, nothing freed, so
// that a heap profiler shows what the window holds there.
// Each run starts from an image manager built afresh (no picture's details read yet), so that
// the pictures are read from the catalogue file as after a start. The catalogue is made once
// in a temporary folder and removed at the end.

#include "core/Image.h"
#include "core/ImageManager.h"
#include "core/TimeSlice.h"
#include "database/DatabaseTransaction.h"
#include "model/records/ImageRecord.h"
#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesUserFile.h"
#include "model/definitions/EnumerationOption.h"
#include "browse/QNBrowseSearch.h"
#include "browse/QNBrowseSelectionPanel.h"
#include "browse/QNGroupBrowsePanel.h"
#include "controls/ControlId.h"
#include "system/QNPrompt.h"
#include "frame/QNMainFrame.h"
#include "frame/QNMainMenuPanel.h"
#include "frame/QNModeViewCommands.h"
#include "explorer/QNMetadataExplorer.h"
#include "explorer/QNMetadataTree.h"
#include "metadata/QNGeneralBlock.h"
#include "controls/QNProgressWnd.h"
#include "model/records/Group.h"
#include "model/search/Search.h"
#include "metadata/QNAuthorBlock.h"
#include "metadata/QNGroupsBlock.h"
#include "tray/QNImageTray.h"
#include "core/BackgroundPriority.h"
#include "database/sqlite/SQLitePageCheck.h"
#include "import/RepositorySetAside.h"
#include "imaging/RasterImage.h"
#include "imaging/ThumbnailMaker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QTimer>

#include "LogSizeSampler.h"
#include "PageCache.h"
#include "ProcessStatus.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <fcntl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

int kPictures = 100000;
bool g_files = false;
bool g_behind = false;
// --stop-after=STEP: the process ends right after that step of WindowGaps (nothing freed).
std::string g_stopAfter;
// The highest resident memory of the steps so far (each step's own peak is printed).
double g_peakResident = 0;
// Distinct thumbnails in the catalogue (repeated over the pictures).
constexpr int kDistinct = 16;

QImage PhotoLike(int seed)
{
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = static_cast<int>(128 + 100 * std::sin(x * 0.03 + seed) * std::cos(y * 0.02));
            const int g = static_cast<int>(128 + 90 * std::sin((x + y) * 0.01 + seed * 0.5));
            const int b = (x + y + seed * 20) % 256;
            row[x] = qRgb(r, g, b);
        }
    }
    return image;
}

void ResetStores()
{
    ImageManager::ResetInstance();
    XercesConfigurationFile::ResetInstance();
    XercesUserFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    XercesDataElementManager::ResetInstance();
}

class Catalogue {
public:
    Catalogue()
    {
        m_dir = fs::temp_directory_path() / ("qnbench-selection-" + std::to_string(::getpid()));
        fs::create_directories(m_dir / "repository");
        for (const auto& e : fs::directory_iterator(fs::path(QN_SOURCE_ROOT_DIR) / "data" / "profile"))
            if (e.is_regular_file())
                fs::copy_file(e.path(), m_dir / e.path().filename(), fs::copy_options::overwrite_existing);
        const std::string db = (m_dir / "catalogue.db").string();
        const std::string schema = (fs::path(QN_SOURCE_ROOT_DIR) / "data" / "catalogue.sql").string();
        const fs::path rows = m_dir / "rows.sql";
        // Every picture in one of 20 groups, every third also in group 1; every picture has
        // the same author (the pictures agree: the author block has to look at every one).
        std::ofstream(rows)
            << "BEGIN;\n"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
               "INSERT INTO QNGroup (groupId, name) SELECT i, 'Group ' || i FROM n;\n"
               "INSERT INTO QNAuthor (authorId, name) VALUES (1, 'One'), (2, 'Two'), (3, 'Three');\n"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
            << kPictures
            << ") INSERT INTO QNImage (imageId, statusLabel, formatId, creationDate, width, height) "
               "SELECT i, 1, 1, 20030101 + i % 28, 400, 300 FROM n;\n"
               "UPDATE QNImage SET cataloguingComplete = 'Y' WHERE imageId % 2 = 0;\n"
               "INSERT INTO QNGroupImageLink (groupId, imageId) SELECT imageId % 20 + 1, imageId FROM QNImage;\n"
               "INSERT INTO QNGroupImageLink (groupId, imageId) SELECT 1, imageId FROM QNImage "
               "WHERE imageId % 3 = 0 AND imageId % 20 <> 0;\n"
               "INSERT INTO QNAuthorImageLink (authorId, imageId) SELECT 1, imageId FROM QNImage;\n"
               "COMMIT;\n";
        const std::string command =
            "sqlite3 '" + db + "' < '" + schema + "' && sqlite3 '" + db + "' < '" + rows.string() + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("sqlite3 failed");
        fs::current_path(m_dir);
        ResetStores();
        // Like a catalogue in use: a thumbnail for every picture (a few real ones repeated),
        // a camera, program and prior file name, three elements each and the hashes, so that what the tray's pictures hold and what
        // the catalogue's file brings into memory are as after an import.
        if (!Database::Connect())
            throw std::runtime_error("cannot connect the catalogue");
        for (long id = 1; id <= std::min<long>(kDistinct, kPictures); ++id)
            ImageManager::Instance().StoreThumbnail(ThumbnailMaker::FromImage(RasterImage(PhotoLike(id))).bytes, id);
        ImageManager::ResetInstance();
        Database::Disconnect();
        const fs::path more = m_dir / "more.sql";
        std::ofstream(more)
            << "BEGIN;\n"
               "INSERT INTO QNThumbnail (imageId, thumbnail) SELECT i.imageId, t.thumbnail FROM QNImage i "
               "JOIN QNThumbnail t ON t.imageId = (i.imageId - 1) % "
            << kDistinct << " + 1 WHERE i.imageId > " << kDistinct
            << ";\n"
               "UPDATE QNImage SET camera = CASE imageId % 4 WHEN 0 THEN 'Canon EOS 300D' WHEN 1 THEN "
               "'NIKON D70' WHEN 2 THEN 'DSC-F828' ELSE 'E-1' END, program = 'Ver.1.0', "
               "priorFileName = printf('IMG_%05d.JPG', imageId % 100000), fileSize = 1500000 + imageId % 7919, "
               "importDate = 20040101 + imageId % 28, importTime = 120000;\n"
               "INSERT INTO QNElement (elementId, imageId, type) SELECT imageId * 3 + k, imageId, k * 2 "
               "FROM QNImage, (SELECT 0 AS k UNION ALL SELECT 1 UNION ALL SELECT 2);\n"
               "INSERT INTO QNPersonElement (elementId, languageLabel, name, seen) SELECT elementId, 1, "
               "'Person ' || (imageId % 997), 'seen at the table' FROM QNElement WHERE type = 0;\n"
               "INSERT INTO QNLocationElement (elementId, languageLabel, seen) SELECT elementId, 1, "
               "'Town ' || (imageId % 211) FROM QNElement WHERE type = 2;\n"
               "INSERT INTO QNCommentElement (elementId, languageLabel, commentText) SELECT elementId, 1, "
               "'A comment on picture ' || imageId FROM QNElement WHERE type = 4;\n"
               "INSERT INTO QNImageHash (imageId, contentHash, perceptualHash, perceptualKnown) SELECT imageId, "
               "printf('%016x%016x', imageId * 2654435761, imageId * 40503), imageId * 2654435761 * 1021, 'Y' "
               "FROM QNImage;\n"
               "COMMIT;\n";
        if (std::system(("sqlite3 '" + db + "' < '" + more.string() + "'").c_str()) != 0)
            throw std::runtime_error("sqlite3 failed");
        fs::copy_file(db, m_dir / "pristine.db");
        if (!Database::Connect())
            throw std::runtime_error("cannot connect the catalogue");
        if (g_files) {
            const EnumerationOption* format =
                XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", 1);
            const std::string extension = format ? format->GetExtension() : "";
            for (long id = 1; id <= kPictures; ++id)
                std::ofstream(m_dir / "repository" / ImageManager::RepositoryFileName(id, extension)).put('\0');
            std::fprintf(stderr, "repository of %d files\n", kPictures);
        }
        std::fprintf(stderr, "%d pictures in 20 groups, with thumbnails, elements and hashes\n", kPictures);
    }
    ~Catalogue()
    {
        ImageManager::ResetInstance();
        Database::Disconnect();
        ResetStores();
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        fs::remove_all(m_dir, ec);
    }
    const fs::path& Dir() const { return m_dir; }
    // The catalogue as made (after a run that wrote links); with --files read cold, the
    // repository's folder too (as root: the whole page cache dropped).
    void Restore()
    {
        ImageManager::ResetInstance();
        Database::Disconnect();
        fs::copy_file(m_dir / "pristine.db", m_dir / "catalogue.db", fs::copy_options::overwrite_existing);
        if (g_files) {
            ::sync();
            if (std::FILE* drop = std::fopen("/proc/sys/vm/drop_caches", "w")) {
                std::fputs("3\n", drop);
                std::fclose(drop);
            }
        }
        if (!Database::Connect())
            throw std::runtime_error("cannot connect the catalogue");
    }

private:
    fs::path m_dir;
};

Catalogue* g_catalogue = nullptr;

// A tray with every accepted picture, all selected; the image manager is new.
std::unique_ptr<QNImageTray> FullTray()
{
    ImageManager::ResetInstance();
    auto tray = std::make_unique<QNImageTray>();
    tray->SetMode(5);
    tray->resize(1200, 800);
    tray->show();
    ImageManager& manager = ImageManager::Instance();
    manager.RunImageQuery(1);
    std::vector<Image*> images;
    while (manager.FetchNextImages(1, images, 1000) > 0) {
    }
    tray->AddImagesWithThumbnails(images, false);
    QCoreApplication::processEvents();
    return tray;
}

// Times work on the window's thread, with a fresh tray (not timed) before each run.
void TimeOnWindowThread(benchmark::State& state, const std::function<void(QNImageTray&, QWidget&)>& work,
                        bool restore = false)
{
    if (!g_catalogue) {
        state.SkipWithError("no catalogue");
        return;
    }
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (restore)
            g_catalogue->Restore();
        std::unique_ptr<QNImageTray> tray = FullTray();
        QWidget host;
        host.resize(400, 800);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        work(*tray, host);
        QCoreApplication::processEvents();
        total += clock.nsecsElapsed() / 1e6;
        ++runs;
    }
    state.counters["window_thread_ms"] = runs ? total / runs : 0;
    state.counters["pictures"] = kPictures;
}

void SelectAllWithGroupsBlock(benchmark::State& state)
{
    TimeOnWindowThread(state, [](QNImageTray& tray, QWidget& host) {
        tray.SelectAll(true);
        QNGroupsBlock block(&host);
        block.SetImages(tray.SelectedImages());
        if (!block.CreateInParent(&host, QRect(0, 0, 400, 600)) || block.Entries().size() != 20)
            throw std::runtime_error("no groups block");
    });
}

void GroupBrowsePanel(benchmark::State& state)
{
    TimeOnWindowThread(state, [](QNImageTray& tray, QWidget& host) {
        tray.SelectAll(false);
        QNGroupBrowsePanel panel(&host);
        panel.Refresh();
    });
}

void AuthorBlock(benchmark::State& state)
{
    TimeOnWindowThread(state, [](QNImageTray& tray, QWidget& host) {
        tray.SelectAll(false);
        QNAuthorBlock block(&host);
        block.SetImages(tray.SelectedImages());
        if (!block.CreateInParent(&host, QRect(0, 0, 400, 600)))
            throw std::runtime_error("no author block");
    });
}

void GroupSave(benchmark::State& state)
{
    // The longest time the window's thread went without running a 10 ms timer during the save
    // (the save is sliced for a large selection, with events handled between the slices).
    double longestGap = 0;
    TimeOnWindowThread(
        state,
        [&longestGap](QNImageTray& tray, QWidget& host) {
            tray.SelectAll(false);
            QNGroupsBlock block(&host);
            block.SetImages(tray.SelectedImages());
            if (!block.CreateInParent(&host, QRect(0, 0, 400, 600)) || block.Entries().size() != 20)
                throw std::runtime_error("no groups block");
            // Group 2 holds a twentieth of the pictures: ticked, every picture joins it.
            block.Entries().at(1).checkBox->click();
            QElapsedTimer clock;
            double last = 0;
            QTimer ticks;
            ticks.setInterval(10);
            QObject::connect(&ticks, &QTimer::timeout, [&] {
                const double now = clock.nsecsElapsed() / 1e6;
                longestGap = std::max(longestGap, now - last);
                last = now;
            });
            clock.start();
            ticks.start();
            block.SaveChanges();
            const double end = clock.nsecsElapsed() / 1e6;
            longestGap = std::max(longestGap, end - last);
        },
        true);
    state.counters["longest_gap_ms"] = longestGap;
}

// One field (light) set to option on each picture, stored in slices of TimeSlice's time, each
// slice one transaction, as the metadata explorer stores a large selection.
void StoreInSlices(const std::vector<Image*>& pictures, EnumerationOption* option)
{
    for (Image* image : pictures)
        if (ImageRecord* record = image->GetRecord())
            record->SetLightLabel(option);
    std::size_t at = 0;
    TimeSlice slice;
    while (at < pictures.size()) {
        slice.Start();
        DatabaseTransaction transaction;
        while (at < pictures.size()) {
            pictures[at++]->Save();
            if (slice.Due())
                break;
        }
        transaction.Commit();
        QCoreApplication::processEvents();
    }
}

using QNBench::Evict;

// The catalogue read and written to a new file on the same disk, synced: the measure for the
// exit, whose backup copies the file.
double PlainCopySeconds(const fs::path& from, const fs::path& to)
{
    QElapsedTimer clock;
    clock.start();
    std::vector<char> buffer(1 << 20);
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0)
        throw std::runtime_error("cannot copy the catalogue");
    for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0;)
        if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got)
            throw std::runtime_error("the copy failed");
    ::fsync(out);
    ::close(out);
    ::close(in);
    return clock.nsecsElapsed() / 1e9;
}

// The log's largest size (log_MB_*) during a group save of every picture, a store of 60,000
// pictures and a store of every picture (one field changed each time), folded by the
// program's fold thread (folds:1) or by SQLite in the commits (folds:0); then the exit's
// close and backup (exit_s) against a plain copy of the catalogue made just before them
// (copy_s), each with the catalogue's pages dropped from the page cache first; and a plain
// copy made after them (copy_after_s).
void LogAndExit(benchmark::State& state)
{
    if (!g_catalogue) {
        state.SkipWithError("no catalogue");
        return;
    }
    const bool sqliteFolds = state.range(0) == 0;
    const fs::path db = g_catalogue->Dir() / "catalogue.db";
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    EnumerationOption* day = elements.OptionByCode("MetadataGeneralLight", 1);
    EnumerationOption* artificial = elements.OptionByCode("MetadataGeneralLight", 2);
    if (!day || !artificial) {
        state.SkipWithError("no light options");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        g_catalogue->Restore();
        if (sqliteFolds)
            QNBench::LogSizeSampler::UseSQLiteFolds();
        QNBench::LogSizeSampler log(db.string());
        {
            std::unique_ptr<QNImageTray> tray = FullTray();
            QWidget host;
            host.resize(400, 800);
            tray->SelectAll(false);
            const std::vector<Image*> pictures = tray->SelectedImages();
            QNGroupsBlock block(&host);
            block.SetImages(pictures);
            if (!block.CreateInParent(&host, QRect(0, 0, 400, 600)) || block.Entries().size() != 20)
                throw std::runtime_error("no groups block");
            block.Entries().at(1).checkBox->click();
            log.Reset();
            block.SaveChanges();
            state.counters["log_MB_group_save"] = log.LargestMB();
            const std::size_t some = std::min<std::size_t>(60000, pictures.size());
            log.Reset();
            StoreInSlices(std::vector<Image*>(pictures.begin(), pictures.begin() + static_cast<std::ptrdiff_t>(some)),
                          day);
            state.counters["log_MB_store_60000"] = log.LargestMB();
            log.Reset();
            StoreInSlices(pictures, artificial);
            state.counters["log_MB_store_all"] = log.LargestMB();
        }
        ImageManager::ResetInstance();
        // A plain copy of the catalogue as the saves left it, as cold as the exit finds it: a
        // copy made after the backup would read what the backup has just read (on a virtual
        // disk the host keeps it), not what the stores have just written.
        const fs::path copy = g_catalogue->Dir() / "plain-copy.db";
        Evict(db);
        const double copiedBefore = PlainCopySeconds(db, copy);
        fs::remove(copy);
        Evict(db);
        Evict(db.string() + "-wal");
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        // As the exit: the connection closed (what the log holds folded), then the backup.
        Database::Disconnect();
        const double closed = clock.nsecsElapsed() / 1e9;
        Database::Backup();
        const double exit = clock.nsecsElapsed() / 1e9;
        state.PauseTiming();
        // The generations go before the copy is made: at 1,000,000 pictures each is 4.6 GB.
        for (const auto& entry : fs::directory_iterator(g_catalogue->Dir()))
            if (entry.path().filename().string().rfind("backup", 0) == 0)
                fs::remove(entry.path());
        Evict(db);
        const double copiedAfter = PlainCopySeconds(db, copy);
        fs::remove(copy);
        state.counters["close_s"] = closed;
        state.counters["exit_s"] = exit;
        state.counters["copy_s"] = copiedBefore;
        state.counters["copy_after_s"] = copiedAfter;
        state.counters["exit_to_copy"] = copiedBefore > 0 ? exit / copiedBefore : 0;
        state.counters["pictures"] = kPictures;
        state.ResumeTiming();
    }
}

// The longest time the window's thread went without running a 10 ms timer, from Start on.
class GapMeter {
public:
    GapMeter()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Runs the event loop for ms milliseconds, or until done() holds (then ms more).
    void Run(int ms, const std::function<bool()>& done = {}, int limitMs = 600000)
    {
        QElapsedTimer wait;
        wait.start();
        if (done)
            while (!done() && wait.elapsed() < limitMs)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    double Stop()
    {
        Tick();
        m_timer.stop();
        return m_longest;
    }

private:
    void Tick()
    {
        const double now = m_clock.nsecsElapsed() / 1e6;
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

using QNBench::StatusMegabytes;

double ResidentMegabytes() { return StatusMegabytes("VmRSS:"); }
double PeakResidentMegabytes() { return StatusMegabytes("VmHWM:"); }

// No progress window is open (a sliced save has ended).
bool NoProgressWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QNProgressWnd*>(w) && w->isVisible())
            return false;
    return true;
}

bool TraySettled(int count)
{
    QNImageTray* tray = QNImageTray::Instance();
    return tray && !QNImageTray::IsLoaderRunning() && tray->GetTotalCount() >= count;
}

QString LabelOf(QWidget* root, int id)
{
    auto* label = root ? ControlId::Find<QLabel>(root, id) : nullptr;
    return label ? label->text() : QString();
}

QNGroupBrowsePanel* GroupPanelOf(QWidget* root)
{
    auto* selection = root ? root->findChild<QNBrowseSelectionPanel*>() : nullptr;
    return selection ? selection->GroupPanel() : nullptr;
}

// Every item of the group list shows its count.
bool GroupCountsShown(QWidget* root)
{
    QNGroupBrowsePanel* panel = GroupPanelOf(root);
    if (!panel || panel->List()->count() < 2)
        return false;
    for (int row = 0; row < panel->List()->count(); ++row)
        if (QNGroupBrowsePanel::ItemGroup(panel->List()->item(row)) &&
            !panel->List()->item(row)->text().contains(QStringLiteral(" - ")))
            return false;
    return true;
}

QListWidgetItem* GroupItem(QWidget* root, const QString& name)
{
    QNGroupBrowsePanel* panel = GroupPanelOf(root);
    if (panel)
        for (int row = 0; row < panel->List()->count(); ++row)
            if (const Group* group = QNGroupBrowsePanel::ItemGroup(panel->List()->item(row)))
                if (group->GetName() == name.toStdString())
                    return panel->List()->item(row);
    return nullptr;
}

// The start's check and look after an unclean end, over and over until it is destroyed, each
// on a thread of its own at the program's background priority.
class BehindTheWindow {
public:
    explicit BehindTheWindow(const fs::path& profile)
    {
        const std::string catalogue = (profile / "catalogue.db").string();
        const std::string repository = (profile / "repository").string();
        m_check = std::thread([this, catalogue] {
            BackgroundPriority::LowerThisThread();
            while (!m_stop) {
                std::string finding;
                QN::SQLitePageCheck::Run(catalogue, finding, &m_stop);
                ++m_checks;
            }
        });
        m_look = std::thread([this, repository] {
            BackgroundPriority::LowerThisThread();
            RepositorySetAside::Options options;
            options.stop = &m_stop;
            while (!m_stop) {
                if (!RepositorySetAside::Run(repository, options).files.empty())
                    std::fprintf(stderr, "the look set files aside\n");
                ++m_looks;
            }
        });
    }
    ~BehindTheWindow()
    {
        m_stop = true;
        m_check.join();
        m_look.join();
        std::fprintf(stderr, "behind the window: %d checks and %d looks begun\n", m_checks.load(), m_looks.load());
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_checks{0};
    std::atomic<int> m_looks{0};
    std::thread m_check;
    std::thread m_look;
};

void WindowGaps(benchmark::State& state)
{
    if (!g_catalogue) {
        state.SkipWithError("no catalogue");
        return;
    }
    // Boxes are answered at once (and told on stderr): nothing waits for a user.
    QNPrompt::ScopedHandler prompts([](const QNPrompt::Request& r) {
        std::fprintf(stderr, "box: %s\n", r.text.toStdString().c_str());
        return r.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
    });
    const int settle = 1500;
    for (auto _ : state) {
        state.PauseTiming();
        g_catalogue->Restore();
        state.ResumeTiming();
        GapMeter meter;
        std::unique_ptr<BehindTheWindow> behind;
        if (g_behind)
            behind = std::make_unique<BehindTheWindow>(g_catalogue->Dir());
        auto step = [&](const char* name, const std::function<void()>& work, const std::function<bool()>& done,
                        int settleMs) {
            // The peak resident memory of this step alone (the kernel's high-water mark reset).
            const double peakBefore = PeakResidentMegabytes();
            std::ofstream("/proc/self/clear_refs") << "5";
            meter.Start();
            QElapsedTimer call;
            call.start();
            work();
            const double callMs = call.nsecsElapsed() / 1e6;
            meter.Run(settleMs, done);
            const double gap = meter.Stop();
            state.counters[std::string("gap_ms_") + name] = gap;
            const double peak = PeakResidentMegabytes();
            g_peakResident = std::max({g_peakResident, peakBefore, peak});
            std::fprintf(stderr, "%-20s longest gap %8.1f ms (the call itself %8.1f ms, all %8.1f ms), peak %6.0f MB\n",
                         name, gap, callMs, call.nsecsElapsed() / 1e6, peak);
            if (g_stopAfter == name) {
                // For a heap profiler: what the process holds right after the step.
                std::fprintf(stderr, "stopped after %s, resident %.0f MB (anonymous %.0f, files %.0f, shared %.0f)\n", name,
                             ResidentMegabytes(), StatusMegabytes("RssAnon:"), StatusMegabytes("RssFile:"),
                             StatusMegabytes("RssShmem:"));
                std::fflush(stderr);
                std::error_code ec;
                fs::remove_all(g_catalogue->Dir(), ec);
                fs::remove_all(fs::temp_directory_path() /
                                   ("qnbench-selection-settings-" + std::to_string(::getpid())),
                               ec);
                std::_Exit(0);
            }
        };
        auto frame = std::make_unique<QNMainFrame>();
        QNMainFrame* f = frame.get();
        auto countsShown = [f] {
            return f->CurrentMode() == 1 && !LabelOf(f, QNMainMenuPanel::CompleteCountId).isEmpty();
        };
        step("main_menu", [f] {
            f->resize(1400, 900);
            f->show();
        }, countsShown, settle);

        step("search_all", [f] {
            f->SetMode(4);
            QCoreApplication::processEvents();
            Search all;
            all.SetMatchAll(true);
            QNBrowseSearch::ShowResult(all, f);
        }, [] {
            QNImageTray* tray = QNImageTray::Instance();
            return tray && !QNImageTray::IsLoaderRunning() && tray->GetTotalCount() >= kPictures;
        }, settle);
        state.counters["rss_MB"] = ResidentMegabytes();
        std::fprintf(stderr, "resident with the tray full: %.0f MB\n", ResidentMegabytes());

        step("select_all", [] {
            if (QNImageTray* tray = QNImageTray::Instance())
                tray->SelectAll(true);
        }, {}, settle);
        step("idle_selected", [] {}, {}, 2000);
        // The explorer's blocks have read every selected picture's details by now.
        state.counters["rss_MB_selected"] = ResidentMegabytes();
        std::fprintf(stderr, "resident with the whole tray selected: %.0f MB\n", ResidentMegabytes());
        step("catalogue_open", [f] {
            if (QNImageTray* tray = QNImageTray::Instance())
                QNModeViewCommands::CollectionToCatalogue(f, tray->SelectedImages());
        }, [f] { return f->CurrentMode() == 3 && TraySettled(kPictures); }, settle);
        step("catalogue_select_all", [] {
            if (QNImageTray* tray = QNImageTray::Instance())
                tray->SelectAll(true);
        }, {}, settle);
        QNMetadataExplorer* explorer = QNMetadataExplorer::Instance();
        QNMetadataTree* tree = explorer ? explorer->GetTree() : nullptr;
        if (!tree)
            throw std::runtime_error("no metadata explorer in Catalogue mode");
        tree->setCurrentItem(tree->GroupItem());
        QCoreApplication::processEvents();
        auto* groups = dynamic_cast<QNGroupsBlock*>(tree->GetGroupsBlock());
        if (!groups || groups->Entries().size() != 20)
            throw std::runtime_error("no groups block in the explorer");
        // Group 2 holds a twentieth of the pictures: ticked, every picture joins it.
        groups->Entries().at(1).checkBox->click();
        step("catalogue_group_save", [groups] { groups->OnSaveButton(); }, NoProgressWindow, settle);
        state.counters["rss_MB_group_save"] = ResidentMegabytes();
        std::fprintf(stderr, "resident after the group save: %.0f MB\n", ResidentMegabytes());
        tree->setCurrentItem(tree->GeneralItem());
        QCoreApplication::processEvents();
        QNGeneralBlock* general = tree->GetGeneralBlock();
        QComboBox* light = general ? general->RowCombo(QNGeneralBlock::RowLight) : nullptr;
        if (!light || light->count() < 3)
            throw std::runtime_error("no light row in the general block");
        light->setCurrentIndex(2);
        emit light->activated(2);
        QCoreApplication::processEvents();
        auto stored = [] {
            QNImageTray* tray = QNImageTray::Instance();
            const std::vector<Image*> selected = tray ? tray->SelectedImages() : std::vector<Image*>();
            return NoProgressWindow() && !selected.empty() && !selected.front()->IsDirty() &&
                   !selected.back()->IsDirty();
        };
        step("catalogue_field_save", [general] { general->OnSaveButton(); }, stored, settle);
        step("catalogue_leave", [f] { f->SetMode(1); }, countsShown, settle);
        behind.reset();
        state.counters["rss_MB_peak"] = std::max(g_peakResident, PeakResidentMegabytes());
        std::fprintf(stderr, "peak resident up to here: %.0f MB\n", std::max(g_peakResident, PeakResidentMegabytes()));

        step("browse", [f] { f->SetMode(5); }, [f] { return f->CurrentMode() == 5; }, settle);
        step("browse_by_group", [f] {
            if (auto* selection = f->findChild<QNBrowseSelectionPanel*>())
                selection->ModeCombo()->setCurrentIndex(
                    selection->ModeCombo()->findData(QNBrowseSelectionPanel::ByGroups));
        }, [f] { return GroupCountsShown(f); }, settle);
        step("group_load", [f] {
            if (QListWidgetItem* item = GroupItem(f, QStringLiteral("Group 2")))
                item->listWidget()->setCurrentItem(item);
        }, [] {
            QNImageTray* tray = QNImageTray::Instance();
            return tray && !QNImageTray::IsLoaderRunning() && tray->GetTotalCount() > 0;
        }, settle);
        step("group_select_all", [] {
            if (QNImageTray* tray = QNImageTray::Instance())
                tray->SelectAll(true);
        }, {}, settle);
        step("group_tick", [f] {
            if (QListWidgetItem* item = GroupItem(f, QStringLiteral("Group 3")))
                item->setCheckState(Qt::Checked);
        }, [f] { return GroupCountsShown(f); }, settle);
        state.counters["tray_pictures"] = QNImageTray::Instance() ? QNImageTray::Instance()->GetTotalCount() : 0;
        step("all_load", [f] {
            if (QNGroupBrowsePanel* panel = GroupPanelOf(f))
                for (int row = 0; row < panel->List()->count(); ++row)
                    if (!QNGroupBrowsePanel::ItemGroup(panel->List()->item(row)))
                        panel->List()->setCurrentRow(row);
        }, [] { return TraySettled(kPictures); }, settle);
        step("all_select_all", [] {
            if (QNImageTray* tray = QNImageTray::Instance())
                tray->SelectAll(true);
        }, {}, settle);
        step("all_tick", [f] {
            if (QListWidgetItem* item = GroupItem(f, QStringLiteral("Group 4")))
                item->setCheckState(Qt::Checked);
        }, [f] { return NoProgressWindow() && GroupCountsShown(f); }, settle);
        step("half_tick", [f] {
            if (QNImageTray* tray = QNImageTray::Instance())
                for (int index = tray->GetTotalCount() / 2; index < tray->GetTotalCount(); ++index)
                    tray->SetSelected(index, false);
            if (QListWidgetItem* item = GroupItem(f, QStringLiteral("Group 5")))
                item->setCheckState(Qt::Checked);
        }, [f] { return NoProgressWindow() && GroupCountsShown(f); }, settle);

        state.PauseTiming();
        QNImageTray::StopThumbnailLoader();
        frame.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["pictures"] = kPictures;
}

} // namespace

BENCHMARK(SelectAllWithGroupsBlock)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(GroupBrowsePanel)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(AuthorBlock)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(GroupSave)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(WindowGaps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(LogAndExit)->Arg(1)->Arg(0)->ArgName("folds")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pictures=", 11) == 0) {
            kPictures = std::max(1, std::atoi(argv[i] + 11));
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        } else if (std::strcmp(argv[i], "--behind") == 0 || std::strcmp(argv[i], "--files") == 0) {
            (argv[i][2] == 'b' ? g_behind : g_files) = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        } else if (std::strncmp(argv[i], "--stop-after=", 13) == 0) {
            g_stopAfter = argv[i] + 13;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            --i;
        }
    }
    // Settings of the main window go to a folder of the run, never the user's.
    const std::string settings = (fs::temp_directory_path() / ("qnbench-selection-settings-" + std::to_string(::getpid()))).string();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(settings));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(settings));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("qncatalogue-bench"));
    SQLiteDatabase database;
    // As the program runs its catalogue: workers' reads go to connections of their own.
    SQLiteDatabase::SetWriteAheadLog(true);
    benchmark::Initialize(&argc, argv);
    try {
        Catalogue catalogue;
        g_catalogue = &catalogue;
        benchmark::RunSpecifiedBenchmarks();
        g_catalogue = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_selection: %s\n", e.what());
        return 1;
    }
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(settings, ec);
    return 0;
}
