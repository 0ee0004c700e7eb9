// Commands over a large selection, timed on the window's thread: a tray of N accepted pictures
// (100,000 unless --pictures=N says otherwise) in 20 groups and all with one author, all of
// them selected.
//
//   bench_selection [--pictures=N] [--benchmark_filter=...]
//
//   SelectAllWithGroupsBlock  Select all in the tray, then the groups block made for the whole
//                             selection (its ticks and conflict marks), as the metadata
//                             explorer does after a selection change;
//   GroupBrowsePanel          the group browse panel's refresh for the whole selection;
//   AuthorBlock               the author block's view of the whole selection;
//   GroupSave                 one group ticked in the groups block and saved for every picture.
// Each run starts from an image manager built afresh (no picture's details read yet), so that
// the pictures are read from the catalogue file as after a start. The catalogue is made once
// in a temporary folder and removed at the end.

#include "core/ImageManager.h"
#include "database/Database.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesUserFile.h"
#include "browse/QNGroupBrowsePanel.h"
#include "metadata/QNAuthorBlock.h"
#include "metadata/QNGroupsBlock.h"
#include "tray/QNImageTray.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

int kPictures = 100000;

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
               "INSERT INTO QNGroupImageLink (groupId, imageId) SELECT imageId % 20 + 1, imageId FROM QNImage;\n"
               "INSERT INTO QNGroupImageLink (groupId, imageId) SELECT 1, imageId FROM QNImage "
               "WHERE imageId % 3 = 0 AND imageId % 20 <> 0;\n"
               "INSERT INTO QNAuthorImageLink (authorId, imageId) SELECT 1, imageId FROM QNImage;\n"
               "COMMIT;\n";
        const std::string command =
            "sqlite3 '" + db + "' < '" + schema + "' && sqlite3 '" + db + "' < '" + rows.string() + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("sqlite3 failed");
        fs::copy_file(db, m_dir / "pristine.db");
        fs::current_path(m_dir);
        ResetStores();
        if (!Database::Connect())
            throw std::runtime_error("cannot connect the catalogue");
        std::fprintf(stderr, "%d pictures in 20 groups\n", kPictures);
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
    // The catalogue as made (after a run that wrote links).
    void Restore()
    {
        ImageManager::ResetInstance();
        Database::Disconnect();
        fs::copy_file(m_dir / "pristine.db", m_dir / "catalogue.db", fs::copy_options::overwrite_existing);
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
    TimeOnWindowThread(
        state,
        [](QNImageTray& tray, QWidget& host) {
            tray.SelectAll(false);
            QNGroupsBlock block(&host);
            block.SetImages(tray.SelectedImages());
            if (!block.CreateInParent(&host, QRect(0, 0, 400, 600)) || block.Entries().size() != 20)
                throw std::runtime_error("no groups block");
            // Group 2 holds a twentieth of the pictures: ticked, every picture joins it.
            block.Entries().at(1).checkBox->click();
            block.SaveChanges();
        },
        true);
}

} // namespace

BENCHMARK(SelectAllWithGroupsBlock)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(GroupBrowsePanel)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(AuthorBlock)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(GroupSave)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
        }
    }
    QApplication app(argc, argv);
    SQLiteDatabase database;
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
    return 0;
}
