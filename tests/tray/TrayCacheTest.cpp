// The tray's bounded thumbnail cache: least recently used first out within its cap, and a
// tray larger than the cache that is scrolled end to end, sorted and hidden keeps showing each
// entry's own thumbnail while the cache never grows beyond its cap; a reload during a decode
// on the worker keeps the reload's thumbnail.

#include "tray/TrayFixture.h"

#include "tray/TrayThumbnailCache.h"
#include "tray/TrayThumbnailDecoder.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

namespace {

using QNTrayTest::TrayFixture;

TrayThumbnailCache::Picture Solid(int w, int h)
{
    auto image = std::make_shared<QImage>(w, h, QImage::Format_RGB32);
    image->fill(Qt::gray);
    return image;
}

TEST(TrayThumbnailCache, KeepsTheMostRecentlyUsedWithinItsCap)
{
    const TrayThumbnailCache::Picture picture = Solid(10, 10);
    const std::size_t cost = TrayThumbnailCache::CostOf(picture);
    TrayThumbnailCache cache(3 * cost);
    for (long id = 1; id <= 3; ++id)
        cache.Insert(id, picture);
    TrayThumbnailCache::Picture found;
    ASSERT_TRUE(cache.Find(1, found));  // 1 becomes the newest: 2 is the oldest now
    EXPECT_EQ(found, picture);
    cache.Insert(4, picture);
    EXPECT_FALSE(cache.Contains(2));
    EXPECT_TRUE(cache.Contains(1) && cache.Contains(3) && cache.Contains(4));
    EXPECT_EQ(cache.Bytes(), 3 * cost);

    // Replacing keeps one entry; "no thumbnail" is remembered at a small cost.
    cache.Insert(4, nullptr);
    ASSERT_TRUE(cache.Find(4, found));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(cache.Count(), 3u);
    EXPECT_EQ(cache.Bytes(), 2 * cost + TrayThumbnailCache::MissingCost);

    cache.SetCapacity(cost);
    EXPECT_LE(cache.Bytes(), cost);
    cache.Erase(4);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0u);
    EXPECT_EQ(cache.Bytes(), 0u);
}

// A decode that has read the stored thumbnail and is slowed before it inserts, while the
// picture is reloaded (a new thumbnail stored, the cache told as the tray's reload paths tell
// it): the old picture must not come back over the new one.
TEST(TrayThumbnailDecoder, AReloadDuringASlowedDecodeWins)
{
    // The stored thumbnail's version is its width; the decode reads it, then waits.
    struct Store {
        std::mutex mutex;
        std::condition_variable changed;
        int version = 1;
        bool reading = false;
        bool release = false;
    };
    enum class Reload { ReplacedInTheCache, ErasedFromTheCache, TrayCleared };
    for (const Reload reload : {Reload::ReplacedInTheCache, Reload::ErasedFromTheCache, Reload::TrayCleared}) {
        SCOPED_TRACE(static_cast<int>(reload));
        Store store;
        TrayThumbnailCache cache;
        std::atomic<int> announced{0};
        TrayThumbnailDecoder decoder(
            cache,
            [&store](long) {
                std::unique_lock<std::mutex> lock(store.mutex);
                const int version = store.version;
                store.reading = true;
                store.changed.notify_all();
                store.changed.wait(lock, [&] { return store.release; });
                store.reading = false;
                return Solid(version, 1);
            },
            [&announced] { ++announced; });
        decoder.Request({7});
        {
            std::unique_lock<std::mutex> lock(store.mutex);
            ASSERT_TRUE(store.changed.wait_for(lock, std::chrono::seconds(10), [&] { return store.reading; }));
            // The reload stores the new thumbnail while the decode holds the old one.
            store.version = 2;
        }
        switch (reload) {
        case Reload::ReplacedInTheCache:
            cache.Insert(7, Solid(2, 1));  // ReloadThumbnail decodes the new one at once
            break;
        case Reload::ErasedFromTheCache:
            cache.Erase(7);  // StoreThumbnail: the next paint asks again
            break;
        case Reload::TrayCleared:
            cache.Clear();
            break;
        }
        {
            std::lock_guard<std::mutex> lock(store.mutex);
            store.release = true;
        }
        store.changed.notify_all();
        ASSERT_TRUE(QTest::qWaitFor([&] { return decoder.Idle(); }, 10000));

        TrayThumbnailCache::Picture found;
        if (reload == Reload::ReplacedInTheCache) {
            ASSERT_TRUE(cache.Find(7, found));
            EXPECT_EQ(found->width(), 2);
        } else {
            EXPECT_FALSE(cache.Contains(7));  // nothing old; the worker still told the tray
            EXPECT_GT(announced.load(), 0);
        }
        if (reload == Reload::TrayCleared)
            continue;
        // Asked again, the picture comes from the new thumbnail.
        cache.Erase(7);
        decoder.Request({7});
        ASSERT_TRUE(QTest::qWaitFor([&] { return cache.Contains(7) && decoder.Idle(); }, 10000));
        ASSERT_TRUE(cache.Find(7, found));
        EXPECT_EQ(found->width(), 2);
    }
}

TEST(TrayThumbnailCache, TicketsOfOtherPicturesStayValidAndManyReloadsRefuseOldTickets)
{
    TrayThumbnailCache cache;
    const TrayThumbnailCache::Ticket first = cache.TicketFor(1);
    const TrayThumbnailCache::Ticket second = cache.TicketFor(2);
    cache.Erase(2);
    EXPECT_TRUE(cache.InsertUnlessReloaded(first, Solid(1, 1)));
    EXPECT_FALSE(cache.InsertUnlessReloaded(second, Solid(1, 1)));
    EXPECT_FALSE(cache.Contains(2));
    // A ticket taken after the reload is good.
    EXPECT_TRUE(cache.InsertUnlessReloaded(cache.TicketFor(2), Solid(2, 1)));

    // More reloads than the cache remembers one by one: an earlier ticket is refused even
    // for a picture that was not among them; later tickets are good.
    const TrayThumbnailCache::Ticket old = cache.TicketFor(3);
    for (long id = 100; id < 100 + static_cast<long>(TrayThumbnailCache::MaxRemembered) + 1; ++id)
        cache.Erase(id);
    EXPECT_FALSE(cache.InsertUnlessReloaded(old, Solid(1, 1)));
    EXPECT_TRUE(cache.InsertUnlessReloaded(cache.TicketFor(3), Solid(1, 1)));
}

class TrayCacheTest : public TrayFixture {
protected:
    static QColor ColourOf(int i) { return QColor::fromHsv((i * 30) % 360, 255, 230); }

    static bool Near(QColor a, QColor b)
    {
        return std::abs(a.red() - b.red()) < 45 && std::abs(a.green() - b.green()) < 45 &&
               std::abs(a.blue() - b.blue()) < 45;
    }

    // Pictures of distinct sizes (so that sorting by area reverses them) and cycling colours.
    void MakePictures(int count)
    {
        for (int i = 0; i < count; ++i) {
            Image* image = Picture(1, QSize(100 + i, 100), ColourOf(i));
            colours[image] = ColourOf(i);
            images.push_back(image);
        }
    }

    // Paints, lets the worker decode what the screen asks for, paints again; then every cell
    // on screen shows its own picture's colour and the cache is within its cap.
    void ExpectScreenShowsItsOwnThumbnails()
    {
        Render(*tray);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tray->ThumbnailsPending(); }, 5000));
        const QImage painted = Render(*tray);
        EXPECT_LE(tray->Thumbnails().Bytes(), tray->Thumbnails().Capacity());
        const std::vector<Image*> shown = tray->VisibleImages();
        const int columns = tray->ColumnCount();
        const int firstRow = tray->ScrollPos() / QNImageTray::CellHeight;
        for (int row = firstRow; row * QNImageTray::CellHeight < tray->ScrollPos() + tray->ClientHeight(); ++row) {
            for (int column = 0; column < columns; ++column) {
                const size_t index = static_cast<size_t>(row * columns + column);
                if (index >= shown.size())
                    return;
                const int y = row * QNImageTray::CellHeight - tray->ScrollPos() + 60;
                if (y < 0 || y >= painted.height())
                    continue;
                const QColor seen = painted.pixelColor(column * QNImageTray::CellWidth + 60, y);
                EXPECT_TRUE(Near(seen, colours[shown[index]]))
                    << "cell " << index << " at scroll " << tray->ScrollPos();
            }
        }
    }

    std::vector<Image*> images;
    std::map<Image*, QColor> colours;
};

TEST_F(TrayCacheTest, ATrayLargerThanTheCacheShowsTheRightThumbnailsWhereverItIs)
{
    MakePictures(120);
    MakeTray(600, 400);  // 5 columns, 4 rows on screen, 24 rows in all
    // Room for about 40 thumbnails: two screens.
    tray->Thumbnails().SetCapacity(40 * (100 * 100 * 4 + TrayThumbnailCache::MissingCost));
    Add(*tray, images);
    EXPECT_LE(tray->Thumbnails().Bytes(), tray->Thumbnails().Capacity());

    // Down to the end and back: thumbnails evicted on the way are decoded again.
    for (int step = 0; step < 8 && tray->ScrollPos() + tray->ClientHeight() < tray->ContentHeight(); ++step) {
        tray->VScroll(QNImageTray::PageDown);
        ExpectScreenShowsItsOwnThumbnails();
    }
    EXPECT_EQ(tray->ScrollPos() + tray->ClientHeight(), tray->ContentHeight());
    tray->VScroll(QNImageTray::ThumbTrack, 0);
    ExpectScreenShowsItsOwnThumbnails();

    // Sorting by area reverses the list; each entry keeps its picture's thumbnail.
    tray->SortTray(QNImageTray::SortAreaDescending, false);
    EXPECT_EQ(tray->VisibleImages().front(), images.back());
    ExpectScreenShowsItsOwnThumbnails();

    // Hiding every second entry moves the rest up.
    for (int i = 0; i < static_cast<int>(images.size()); i += 2)
        tray->SetSelected(i, true);
    tray->HideSelected();
    EXPECT_EQ(tray->VisibleImages().size(), images.size() / 2);
    ExpectScreenShowsItsOwnThumbnails();
    tray->ShowAll();
    tray->VScroll(QNImageTray::PageDown);
    ExpectScreenShowsItsOwnThumbnails();
}

} // namespace
