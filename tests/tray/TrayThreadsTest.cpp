// The tray's worker threads: the status loader and the id-list loader in batches of ten with a
// repaint after each batch and one at the end, the stop protocol, the folder watcher that
// re-makes a changed picture's thumbnail, and the refresh of changed thumbnails.

#include "tray/TrayFixture.h"

#include "imaging/ThumbnailMaker.h"
#include "files/ImageFileHelpers.h"
#include "tray/QNRefreshablePanel.h"

#include <fstream>
#include <mutex>
#include <stdexcept>

namespace {

using QNTrayTest::TrayFixture;

class TrayThreadsTest : public TrayFixture {
protected:
    // The colour in the middle of the cell of a visible entry as painted.
    QColor CellColour(int index)
    {
        const QImage painted = Render(*tray);
        const int columns = tray->ColumnCount();
        return painted.pixelColor((index % columns) * 120 + 60, (index / columns) * 120 + 60);
    }
    static bool Near(QColor a, QColor b)
    {
        return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
               std::abs(a.blue() - b.blue()) < 40;
    }
};

TEST_F(TrayThreadsTest, StatusLoaderAddsTenAtATimeWithARepaintPerBatch)
{
    const std::vector<Image*> fresh = Pictures(25, 0);
    Pictures(3, 1);  // accepted pictures stay out
    MakeTray(600, 400);
    tray->ClearRepaintLog();
    tray->StartThumbnailLoader(0);
    ASSERT_TRUE(WaitForLoader(*tray, 4));
    QCoreApplication::processEvents();
    // Three batches (10, 10, 5) and the repaint of the end.
    EXPECT_EQ(tray->RepaintLog(), (std::vector<int>{10, 20, 25, 25}));
    EXPECT_EQ(tray->VisibleImages(), fresh);
    // The layout was queued to the window's thread: the grid knows every entry.
    EXPECT_EQ(tray->RowCount(), (25 + tray->ColumnCount() - 1) / tray->ColumnCount());
    EXPECT_FALSE(tray->FitsClient());
}

TEST_F(TrayThreadsTest, IdListLoaderTakesTheIdsFromTheEnd)
{
    const std::vector<Image*> images = Pictures(25);
    MakeTray(600, 400);
    // An id that names no picture is skipped.
    tray->StartThumbnailLoaderForIds({images[6]->GetImageId(), images[7]->GetImageId(), 999,
                                      images[8]->GetImageId()});
    ASSERT_TRUE(WaitForLoader(*tray, 1));
    EXPECT_EQ(tray->VisibleImages(), (std::vector<Image*>{images[8], images[7], images[6]}));

    // 25 ids: batches of 10, 10 and 5; the last batch posts only the final repaint.
    std::vector<long> ids;
    for (Image* image : images)
        ids.push_back(image->GetImageId());
    tray->ClearRepaintLog();
    tray->StartThumbnailLoaderForIds(ids);
    ASSERT_TRUE(WaitForLoader(*tray, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(tray->RepaintLog(), (std::vector<int>{10, 20, 25}));
    const std::vector<Image*> shown = tray->VisibleImages();
    EXPECT_EQ(shown, std::vector<Image*>(images.rbegin(), images.rend()));
    // Every cell gets its thumbnail once the worker has decoded what the screen shows.
    Render(*tray);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray->ThumbnailsPending(); }, 5000));
    EXPECT_TRUE(Near(CellColour(0), Qt::red));
}

// A long list posts a repaint for every ten pictures faster than the window can paint and
// re-word the status line for each: once the pictures fill the first screen, what arrives
// together is done once, the rest at the end of the interval, and the loader's last repaint at
// once. Until then every batch shows at once.
TEST_F(TrayThreadsTest, RepaintsThatArriveTogetherAreDoneOnce)
{
    MakeTray(600, 400);
    int repainted = 0;
    int lastCount = -1;
    QObject::connect(tray.get(), &QNImageTray::TrayRepainted, [&](int count) {
        ++repainted;
        lastCount = count;
    });
    // Fewer than a screen (5 x 4 cells).
    Add(*tray, Pictures(3));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::postEvent(tray.get(), new QNImageTray::RepaintEvent(3));
    QCoreApplication::processEvents();
    EXPECT_EQ(repainted, 5);

    Add(*tray, Pictures(60));
    repainted = 0;
    tray->ClearRepaintLog();
    for (int i = 0; i < 500; ++i)
        QCoreApplication::postEvent(tray.get(), new QNImageTray::RepaintEvent(63));
    QCoreApplication::processEvents();
    EXPECT_EQ(tray->RepaintLog().size(), 500u);
    EXPECT_LE(repainted, 2);
    const int before = repainted;
    EXPECT_TRUE(QTest::qWaitFor([&] { return repainted > before; }, 5 * QNImageTray::LoaderRepaintMs))
        << "the repaints held back were never done";
    EXPECT_LE(repainted, 3);
    const int held = repainted;
    QCoreApplication::postEvent(tray.get(), new QNImageTray::RepaintEvent(63, true));
    QCoreApplication::processEvents();
    EXPECT_EQ(repainted, held + 1);
    EXPECT_EQ(lastCount, 63);
}

TEST_F(TrayThreadsTest, AStartClearsTheTrayAndAStopDuringTheFirstBatchLetsItFinish)
{
    const std::vector<Image*> images = Pictures(25);
    std::vector<long> ids;
    for (Image* image : images)
        ids.push_back(image->GetImageId());
    MakeTray(600, 400);
    Add(*tray, {images[0], images[1]});
    tray->SetSelected(0, true);
    tray->HideSelected();
    {
        // The loader's first append waits for the lock; the stop is signalled meanwhile.
        std::lock_guard<std::recursive_mutex> lock(QNImageTray::TrayListLock());
        tray->StartThumbnailLoaderForIds(ids);
        EXPECT_EQ(tray->GetTotalCount(), 0);
        QNImageTray::LoaderStopEvent().Signal();
    }
    QNImageTray::StopThumbnailLoader();
    EXPECT_FALSE(QNImageTray::IsLoaderRunning());
    EXPECT_EQ(tray->GetVisibleCount(), 10);
    EXPECT_FALSE(QNImageTray::LoaderStopEvent().Test());
    // A stop with no loader does nothing; the tray goes away with a loader still running.
    QNImageTray::StopThumbnailLoader();
    tray->StartThumbnailLoaderForIds(ids);
    tray.reset();
    EXPECT_FALSE(QNImageTray::IsLoaderRunning());
}

// What an import hands over after each commit: the batch goes in order and unselected, the
// grid is laid out at once, the cells are drawn from the worker's thumbnails, and the panels
// are refreshed at once and then at most once per interval while batches keep coming, the
// last refresh seeing every picture.
TEST_F(TrayThreadsTest, ImportBatchesAreAppendedInOrderAndThePanelsFollowWithoutOneRefreshEach)
{
    class CountingPanel : public QNRefreshablePanel {
    public:
        bool IsUnchanged() override { return true; }
        void ConfirmSave() override {}
        void Refresh() override
        {
            ++refreshes;
            seen = QNImageTray::Instance() ? QNImageTray::Instance()->GetTotalCount() : -1;
        }
        int refreshes = 0;
        int seen = 0;
    } panel;
    const std::vector<Image*> images = Pictures(30, 0);
    MakeTray(600, 400);
    RegisterPanel(&panel);
    struct Unregister {
        QNRefreshablePanel* panel;
        ~Unregister() { UnregisterPanel(panel); }
    } unregister{&panel};

    tray->AddImagesWithThumbnails(std::vector<Image*>(images.begin(), images.begin() + 10), true);
    EXPECT_EQ(tray->VisibleImages(), std::vector<Image*>(images.begin(), images.begin() + 10));
    EXPECT_EQ(tray->GetSelectedCount(), 0);
    EXPECT_EQ(tray->RowCount(), 2);
    EXPECT_EQ(panel.refreshes, 1);
    EXPECT_EQ(panel.seen, 10);

    for (std::size_t i = 10; i < images.size(); ++i)
        tray->AddImagesWithThumbnails({images[i], nullptr}, true);  // a null picture is left out
    EXPECT_EQ(tray->VisibleImages(), images);
    EXPECT_FALSE(tray->FitsClient());  // the scroll bar came: fewer columns
    EXPECT_EQ(tray->RowCount(), (30 + tray->ColumnCount() - 1) / tray->ColumnCount());
    EXPECT_LT(panel.refreshes, 21);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.seen == 30; }, 5000));

    // The cells on screen get their thumbnails from the worker.
    Render(*tray);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tray->ThumbnailsPending(); }, 5000));
    EXPECT_TRUE(Near(CellColour(0), Qt::red));
    EXPECT_TRUE(Near(CellColour(2 * tray->ColumnCount() + 1), Qt::red));

    // An empty batch changes nothing.
    const int before = panel.refreshes;
    tray->AddImagesWithThumbnails({}, true);
    QTest::qWait(QNImageTray::PanelRefreshMs + 50);
    EXPECT_EQ(panel.refreshes, before);
}

TEST_F(TrayThreadsTest, AnEntryWithoutAStoredThumbnailIsStillShown)
{
    Image* image = Picture(1);
    Sql("DELETE FROM QNThumbnail;");
    Image* broken = Picture(1, QSize(100, 100), Qt::blue);
    Sql("UPDATE QNThumbnail SET thumbnail = 'not a picture' WHERE imageId = " +
        std::to_string(broken->GetImageId()) + ";");
    MakeTray(600, 400);
    tray->StartThumbnailLoaderForIds({image->GetImageId(), broken->GetImageId()});
    ASSERT_TRUE(WaitForLoader(*tray, 1));
    EXPECT_EQ(tray->GetVisibleCount(), 2);
    // The cells show the button face where a picture would be.
    EXPECT_EQ(CellColour(0).rgb(), tray->palette().color(QPalette::Button).rgb());
    EXPECT_EQ(CellColour(1).rgb(), tray->palette().color(QPalette::Button).rgb());
}

TEST_F(TrayThreadsTest, AChangedFileIsReloadedAboutASecondLater)
{
    const std::vector<Image*> images = {Picture(1, QSize(200, 100), Qt::red), Picture(1, QSize(200, 100), Qt::red)};
    MakeTray(600, 400);
    Add(*tray, images);
    std::vector<Image*> reloaded;
    QObject::connect(tray.get(), &QNImageTray::WatchedImageReloaded,
                     [&reloaded](Image* image) { reloaded.push_back(image); });
    tray->WatchImageFolder(images[1]);
    EXPECT_EQ(QNImageTray::WatchedImage(), images[1]);
    QTest::qWait(200);

    // Another program writes the picture anew in its own size and colour.
    WritePicture(images[1]->GetFilePath(), QSize(120, 160), Qt::blue);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reloaded.empty(); }, 6000));
    EXPECT_EQ(reloaded, (std::vector<Image*>{images[1]}));
    EXPECT_EQ(images[1]->GetRecord()->GetWidth(), 120);
    EXPECT_EQ(images[1]->GetRecord()->GetHeight(), 160);
    EXPECT_EQ(Sql("SELECT width, height FROM QNImage WHERE imageId = " + std::to_string(images[1]->GetImageId()) + ";"),
              "120|160");
    EXPECT_TRUE(Near(CellColour(1), Qt::blue));
    EXPECT_TRUE(Near(CellColour(0), Qt::red));

    // A stopped watcher reports nothing more.
    QNImageTray::StopFolderWatcher();
    EXPECT_EQ(QNImageTray::WatchedImage(), nullptr);
    reloaded.clear();
    WritePicture(images[1]->GetFilePath(), QSize(120, 160), Qt::green);
    QTest::qWait(1500);
    EXPECT_TRUE(reloaded.empty());
}

TEST_F(TrayThreadsTest, RefreshChangedThumbnailsTakesOnlyNewerFiles)
{
    const std::vector<Image*> images = {Picture(1, QSize(200, 100), Qt::red), Picture(1, QSize(200, 100), Qt::red)};
    // Picture 0 is recorded as modified after its file; picture 1 before it.
    const DateTime fileTime = FileModificationTime(images[0]->GetFilePath());
    images[0]->GetRecord()->SetModifiedDateTime(DateTime(fileTime.GetYear() + 1, 1, 1, 0, 0, 0));
    images[0]->Save();
    images[1]->GetRecord()->SetModifiedDateTime(DateTime(2000, 1, 1, 0, 0, 0));
    images[1]->Save();
    for (Image* image : images)
        WritePicture(image->GetFilePath(), QSize(100, 150), Qt::blue);

    MakeTray(600, 400);
    Add(*tray, images);
    tray->SelectAll(false);
    tray->RefreshChangedThumbnails();
    EXPECT_EQ(images[0]->GetRecord()->GetWidth(), 200);
    EXPECT_TRUE(Near(CellColour(0), Qt::red));
    EXPECT_EQ(images[1]->GetRecord()->GetWidth(), 100);
    EXPECT_EQ(images[1]->GetRecord()->GetHeight(), 150);
    EXPECT_TRUE(Near(CellColour(1), Qt::blue));
    // The file's modification time is stored; the other picture was not saved.
    auto storedDate = [this](const Image* image) {
        return Sql("SELECT modifiedDate FROM QNImage WHERE imageId = " + std::to_string(image->GetImageId()) + ";");
    };
    const DateTime newTime = FileModificationTime(images[1]->GetFilePath());
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04d%02d%02d", newTime.GetYear(), newTime.GetMonth(), newTime.GetDay());
    EXPECT_EQ(storedDate(images[1]), expected);
    EXPECT_EQ(Sql("SELECT width, height FROM QNImage WHERE imageId = " + std::to_string(images[1]->GetImageId()) + ";"),
              "100|150");
    EXPECT_EQ(storedDate(images[0]).substr(0, 4), std::to_string(fileTime.GetYear() + 1));
}

// A reload that fails leaves the watcher listening, and a thumbnail that could not be re-made
// keeps the old file time, so that the next refresh tries it again.
TEST_F(TrayThreadsTest, FailedReloadsAreTriedAgain)
{
    const std::vector<Image*> images = {Picture(1, QSize(200, 100), Qt::red)};
    MakeTray(600, 400);
    Add(*tray, images);
    int reloads = 0;
    QObject::connect(tray.get(), &QNImageTray::WatchedImageReloaded, [&reloads](Image*) {
        if (++reloads == 1)
            throw std::runtime_error("a listener failed");
    });
    tray->WatchImageFolder(images[0]);
    QTest::qWait(200);
    WritePicture(images[0]->GetFilePath(), QSize(120, 160), Qt::blue);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }, 6000));
    QTest::qWait(300);
    WritePicture(images[0]->GetFilePath(), QSize(140, 160), Qt::green);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reloads >= 2; }, 6000));
    QNImageTray::StopFolderWatcher();

    // The file becomes something no reader takes: the refresh keeps the stored time.
    const auto storedDate = [this](const Image* image) {
        return Sql("SELECT modifiedDate || modifiedTime FROM QNImage WHERE imageId = " +
                   std::to_string(image->GetImageId()) + ";");
    };
    images[0]->GetRecord()->SetModifiedDateTime(DateTime(2000, 1, 1, 0, 0, 0));
    images[0]->Save();
    const std::string before = storedDate(images[0]);
    { std::ofstream(images[0]->GetFilePath(), std::ios::binary | std::ios::trunc) << "not a picture"; }
    tray->SelectAll(false);
    tray->RefreshChangedThumbnails();
    EXPECT_EQ(storedDate(images[0]), before);
    EXPECT_EQ(images[0]->GetRecord()->GetModifiedDateTime().GetYear(), 2000);
    // Once the file is readable again, the next refresh renews it.
    WritePicture(images[0]->GetFilePath(), QSize(100, 150), Qt::blue);
    tray->RefreshChangedThumbnails();
    EXPECT_NE(storedDate(images[0]), before);
    EXPECT_EQ(images[0]->GetRecord()->GetWidth(), 100);
}

TEST_F(TrayThreadsTest, StoredThumbnailsFitIntoOneHundredPixels)
{
    struct Case {
        QSize picture;
        QSize thumbnail;
    };
    for (const Case& c : {Case{{1000, 999}, {100, 99}}, Case{{300, 200}, {100, 66}}, Case{{200, 300}, {66, 100}},
                          Case{{50, 50}, {100, 100}}}) {
        Image* image = Picture(1, c.picture);
        ByteBuffer bytes;
        Manager().LoadThumbnail(bytes, image->GetImageId());
        const RasterImage decoded = ThumbnailMaker::Decode(bytes);
        EXPECT_EQ(QSize(decoded.GetWidth(), decoded.GetHeight()), c.thumbnail) << c.picture.width();
        EXPECT_EQ(image->GetRecord()->GetWidth(), c.picture.width());
    }
    // A missing file stores nothing and leaves the record's size alone.
    Image* image = Picture(1, QSize(300, 200));
    std::filesystem::remove(image->GetFilePath());
    EXPECT_FALSE(QNImageTray::StoreThumbnailFromFile(image));
    EXPECT_EQ(image->GetRecord()->GetWidth(), 300);
}

} // namespace
