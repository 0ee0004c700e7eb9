// The slideshow window: sizes, navigation with and without looping, the timer's own advance,
// keys and buttons, an empty show and a picture whose file is missing, and the configuration
// the slideshow command reads.

#include "BrowseFixture.h"

#include "core/Image.h"
#include "core/ImageManager.h"
#include "controls/ControlId.h"
#include "browse/QNScreenSaverInhibitor.h"
#include "browse/QNSlideshowWnd.h"
#include "picture/DecodeBudget.h"

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using QNBrowseTest::BrowseFixture;

// Runs the show over the parent; the body runs inside the modal loop, then the show ends
// (also when the body fails). Returns whether the show ended before the safety timer.
bool RunShow(QNSlideshowWnd& show, QWidget* parent, const std::function<void()>& body, bool endAfterBody = true)
{
    // The flag is set by nothing but the fallback timer below, so the result tells a show that
    // ended through the body or End() from one that had to be stopped.
    bool safety = false;
    // Run() does not return until the show has ended, so the body has to be queued beforehand. A
    // zero timeout fires as soon as the show's event loop turns, when the window already exists.
    QTimer::singleShot(0, [&] {
        body();
        if (endAfterBody)
            show.End();
    });
    // A local timer object rather than a second singleShot: it is destroyed on return, so it
    // cannot fire later into the references its handler captures from this frame.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&] {
        safety = true;
        show.End();
    });
    // Started before Run() for the same reason as the body. After 20 seconds a show that nothing
    // else ends is closed and the function returns false, so a test fails instead of hanging.
    fallback.start(20000);
    show.Run(parent);
    return !safety;
}

// Gives a marker text for a missing button, so that a comparison fails with a readable message
// instead of following a null pointer.
QString ButtonText(const QNSlideshowWnd& show, int id)
{
    auto* button = ControlId::Find<QPushButton>(show.Window(), id);
    return button ? button->text() : QStringLiteral("<none>");
}

// Gives each test catalogue rows and matching files on disk. The width and the colour both depend
// on the picture number, which lets a test tell from the shown bitmap which slide was loaded.
class SlideshowTest : public BrowseFixture {
protected:
    // Accepted repository pictures 1..n as PNG files of 40 + 10 i by 30 pixels.
    std::vector<Image*> MakePictures(int n)
    {
        // Builds one list for a single INSERT; for n = 2 it reads "(1, 1, 2, 1), (2, 1, 2, 1)".
        // With n = 0 the statement would end after VALUES, which is not valid SQL, so n must be at
        // least 1.
        std::string rows;
        for (int i = 1; i <= n; ++i) {
            rows += (i > 1 ? ", (" : "(") + std::to_string(i) + ", 1, 2, 1)";
            // Picture 1 is 50 pixels wide and picture 5 is 90; the width checks in the tests below
            // rest on this formula.
            QImage picture(40 + 10 * i, 30, QImage::Format_RGB32);
            // The red value must stay within 255, which holds up to n = 12 (240).
            picture.fill(QColor(20 * i, 0, 0));
            EXPECT_TRUE(picture.save(QString::fromStdString(
                File("repository/image" + std::to_string(i) + ".png").string())));
        }
        // The rows go in before the catalogue is connected, and the images are then fetched
        // through the manager by the same ids.
        Sql("INSERT INTO QNImage (imageId, statusLabel, formatId, storageId) VALUES " + rows + ";");
        ConnectCatalogue();
        std::vector<Image*> images;
        for (int i = 1; i <= n; ++i)
            images.push_back(ImageManager::Instance().GetImageById(i));
        return images;
    }
};

// ShownSize scales by the smaller of the two ratios, against the client area less a strip of 20
// pixels at the bottom: 1280 x 1024 leaves 1280 x 1004. For 1280 x 1005 the factor is 1004 / 1005,
// which gives a width of 1278.7, cut to 1278. For 3 x 3 with zoom the height decides, since 1004 /
// 3 is less than 1280 / 3.
TEST(SlideshowSizeTest, SmallPicturesKeepTheirSizeOnlyWithoutZoom)
{
    struct Case {
        QSize picture;
        QSize client;
        bool zoom;
        QSize shown;
    } cases[] = {
        {{640, 480}, {1280, 1024}, false, {640, 480}},
        {{640, 480}, {1280, 1024}, true, {1280, 960}},     // min(2.0, 1004 / 480)
        {{2000, 1000}, {1280, 1024}, false, {1280, 640}},  // too wide: scaled down
        {{1000, 2000}, {1280, 1024}, false, {502, 1004}},  // too high: the strip counts
        {{1280, 1004}, {1280, 1024}, false, {1280, 1004}}, // exactly fits above the strip
        {{1280, 1005}, {1280, 1024}, false, {1278, 1004}}, // one line too high (truncated)
        {{3, 3}, {1280, 1024}, true, {1004, 1004}},
    };
    // The message names the picture and the zoom, because all cases fail on the same line.
    for (const Case& c : cases)
        EXPECT_EQ(QNSlideshowWnd::ShownSize(c.picture, c.client, c.zoom), c.shown)
            << c.picture.width() << "x" << c.picture.height() << " zoom " << c.zoom;
}

TEST(SlideshowSettingsTest, DefaultsAndDelayInMilliseconds)
{
    // The settings can be read and changed without running the show, so neither pictures nor a
    // catalogue are needed here.
    QNSlideshowWnd show({});
    EXPECT_TRUE(show.GetZoom());
    EXPECT_TRUE(show.GetLoop());
    EXPECT_EQ(show.DelayMs(), 10000);
    show.SetDelaySeconds(3);
    EXPECT_EQ(show.DelayMs(), 3000);
}

TEST(SlideshowShuffleTest, ShuffleKeepsEveryPictureAndMixesTheOrder)
{
    std::vector<Image*> images;
    // Made-up addresses 16, 32 up to 96: they are compared but not followed, so no Image is
    // needed. They ascend, so the list is already in sorted order and can be compared with a
    // sorted result.
    for (int i = 0; i < 6; ++i)
        images.push_back(reinterpret_cast<Image*>(static_cast<quintptr>(16 * (i + 1))));
    std::map<std::vector<Image*>, int> orders;
    for (int run = 0; run < 2000; ++run) {
        // A new show for each run, so that every shuffle starts from the same order and the runs
        // can be counted together.
        QNSlideshowWnd show(images);
        show.Shuffle();
        std::vector<Image*> sorted = show.Images();
        // The order has to be counted before the sort below destroys it. Equality after sorting
        // then shows that no picture was lost or doubled.
        ++orders[sorted];
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, images);
    }
    // 720 orders; a uniform shuffle meets most of them in 2000 runs, and the first picture
    // is not stuck in front.
    EXPECT_GT(orders.size(), 600u);
    // A uniform shuffle leaves the first picture in front in about 2000 / 6 = 333 runs; the bound
    // of 600 leaves ample room for chance.
    int firstStays = 0;
    for (const auto& [order, count] : orders)
        if (order.front() == images.front())
            firstStays += count;
    EXPECT_LT(firstStays, 600);
}

TEST_F(SlideshowTest, LoopWrapsAtBothEndsAndNavigationPauses)
{
    std::vector<Image*> images = MakePictures(5);
    QNSlideshowWnd show(images);
    // Without zoom a small picture keeps its own width, so the bitmap width identifies the slide
    // whatever the screen size is.
    show.SetZoom(false);
    QWidget parent;
    parent.show();
    EXPECT_TRUE(RunShow(show, &parent, [&] {
        ASSERT_NE(show.Window(), nullptr);
        EXPECT_FALSE(parent.isEnabled());
        EXPECT_EQ(show.Window()->geometry(), parent.screen()->virtualGeometry());
        EXPECT_EQ(show.Index(), 0u);
        EXPECT_TRUE(show.IsTimerRunning());
        EXPECT_EQ(ButtonText(show, QNSlideshowWnd::PlayId), "||");
        // The wait keeps the event loop turning until the picture has arrived; the counter and the
        // bitmap are checked after it because they depend on the finished read.
        QTRY_VERIFY(!show.IsLoading()); // read on a worker
        EXPECT_EQ(show.CounterText(), "1 / 5");
        EXPECT_EQ(show.Bitmap().GetWidth(), 50);  // fits the screen, zoom off

        // From index 0 a step back wraps to 4, the fifth picture, 40 + 10 * 5 = 90 pixels wide.
        // Stepping by hand also stops the timer, and the play button changes its text with it.
        show.Previous();
        EXPECT_EQ(show.Index(), 4u);
        QTRY_VERIFY(!show.IsLoading());
        EXPECT_EQ(show.CounterText(), "5 / 5");
        EXPECT_EQ(show.Bitmap().GetWidth(), 90);
        EXPECT_FALSE(show.IsTimerRunning());
        EXPECT_EQ(ButtonText(show, QNSlideshowWnd::PlayId), ">");

        // From 4 a step forward wraps to 0. The show is still paused from the step back, so
        // PausePlay() starts the timer again.
        show.Next();
        EXPECT_EQ(show.Index(), 0u);
        show.PausePlay();
        EXPECT_TRUE(show.IsTimerRunning());
        // The timer's own advance keeps the show running.
        show.Tick();
        EXPECT_EQ(show.Index(), 1u);
        EXPECT_TRUE(show.IsTimerRunning());
        EXPECT_EQ(ButtonText(show, QNSlideshowWnd::PlayId), "||");
    }));
    // Run() undoes its changes before it returns: the parent is enabled again and Window() is
    // null, so a window pointer taken inside the body must not be used afterwards.
    EXPECT_TRUE(parent.isEnabled());
    EXPECT_EQ(show.Window(), nullptr);
}

TEST_F(SlideshowTest, WithoutLoopTheEndsStay)
{
    std::vector<Image*> images = MakePictures(3);
    QNSlideshowWnd show(images);
    show.SetLoop(false);
    EXPECT_TRUE(RunShow(show, nullptr, [&] {
        show.Previous();  // on the first: nothing, still running
        EXPECT_EQ(show.Index(), 0u);
        EXPECT_TRUE(show.IsTimerRunning());
        // Two ticks go from 0 to 1 to 2, the last of three pictures.
        show.Tick();
        show.Tick();
        EXPECT_EQ(show.Index(), 2u);
        EXPECT_TRUE(show.IsTimerRunning());
        show.Next();  // on the last: nothing changes and the show is not paused
        EXPECT_EQ(show.Index(), 2u);
        EXPECT_TRUE(show.IsTimerRunning());
        // A tick on the last picture neither moves, nor ends the show, nor stops the timer.
        show.Tick();
        EXPECT_EQ(show.Index(), 2u);
        EXPECT_TRUE(show.IsTimerRunning());
        QTRY_VERIFY(!show.IsLoading());
        EXPECT_EQ(show.CounterText(), "3 / 3");
    }));
}

// Every way of steering is tried in one show, so each expected index builds on the step before it;
// changing one step shifts those that follow.
TEST_F(SlideshowTest, KeysAndButtonsNavigateAndEscEnds)
{
    std::vector<Image*> images = MakePictures(4);
    QNSlideshowWnd show(images);
    EXPECT_TRUE(RunShow(show, nullptr, [&] {
        QWidget* w = show.Window();
        ASSERT_NE(w, nullptr);
        struct Key {
            Qt::Key key;
            unsigned index;
        } keys[] = {{Qt::Key_Space, 1},  {Qt::Key_PageDown, 2}, {Qt::Key_Right, 3}, {Qt::Key_Down, 0},
                    {Qt::Key_PageUp, 3}, {Qt::Key_Left, 2},     {Qt::Key_Up, 1},    {Qt::Key_A, 1}};
        // The show starts at 0 with four pictures and loops by default: Down goes from 3 to 0 and
        // Page Up from 0 back to 3. The last entry, A, is a key without a function and leaves the
        // index at 1.
        for (const Key& k : keys) {
            QTest::keyClick(w, k.key);
            EXPECT_EQ(show.Index(), k.index) << "key " << k.key;
        }
        ControlId::Find<QPushButton>(w, QNSlideshowWnd::NextId)->click();
        EXPECT_EQ(show.Index(), 2u);
        ControlId::Find<QPushButton>(w, QNSlideshowWnd::PreviousId)->click();
        EXPECT_EQ(show.Index(), 1u);
        // The keys and buttons above have paused the show, so the first click starts the timer and
        // the second stops it.
        ControlId::Find<QPushButton>(w, QNSlideshowWnd::PlayId)->click();
        EXPECT_TRUE(show.IsTimerRunning());
        ControlId::Find<QPushButton>(w, QNSlideshowWnd::PlayId)->click();
        EXPECT_FALSE(show.IsTimerRunning());
        // The buttons sit in the bottom right corner, 20 pixels each.
        EXPECT_EQ(ControlId::Find<QPushButton>(w, QNSlideshowWnd::CloseId)->geometry(),
                  QRect(w->width() - 20, w->height() - 20, 20, 20));
        // Four buttons of 20 pixels fill the last 80, with Previous at the left end and Close in
        // the corner.
        EXPECT_EQ(ControlId::Find<QPushButton>(w, QNSlideshowWnd::PreviousId)->geometry(),
                  QRect(w->width() - 80, w->height() - 20, 20, 20));
        // The false passed to RunShow keeps End() from being called after the body, so a true
        // result shows that Escape ended the show.
        QTest::keyClick(w, Qt::Key_Escape);
    }, false));
}

// RunShow is told not to end either show itself; if the button or the close request did nothing,
// the fallback would fire and the result would be false.
TEST_F(SlideshowTest, CloseButtonAndCloseRequestEnd)
{
    std::vector<Image*> images = MakePictures(1);
    QNSlideshowWnd byButton(images);
    EXPECT_TRUE(RunShow(byButton, nullptr, [&] {
        ControlId::Find<QPushButton>(byButton.Window(), QNSlideshowWnd::CloseId)->click();
    }, false));
    QNSlideshowWnd byRequest(images);
    EXPECT_TRUE(RunShow(byRequest, nullptr, [&] { byRequest.Window()->close(); }, false));
}

// The screen saver is held off while a show runs and released however it ends; without a
// service that answers, the show runs all the same.
TEST_F(SlideshowTest, ScreenSaverIsHeldOffForTheShowOnly)
{
    std::vector<Image*> images = MakePictures(2);
    // Holds the cookies given out and not yet released. It has to be empty whenever no show is
    // running.
    std::vector<unsigned int> held;
    bool answer = true;
    QNScreenSaverInhibitor::Backend backend;
    backend.inhibit = [&](const QString& application, const QString& reason, unsigned int& cookie) {
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_EQ(application, QCoreApplication::applicationName());
        // The first hold gets 7 and an overlapping second one would get 8, so a release with the
        // wrong cookie is noticed.
        cookie = 7 + static_cast<unsigned int>(held.size());
        if (answer)
            held.push_back(cookie);
        return answer;
    };
    // A release without a hold fails here, which also covers the refused request at the end of the
    // test: nothing was granted, so nothing may be released.
    backend.uninhibit = [&](unsigned int cookie) {
        ASSERT_FALSE(held.empty());
        EXPECT_EQ(held.back(), cookie);
        held.pop_back();
    };
    // SetBackend returns the backend it replaces, and the destructor puts that back even when an
    // assertion leaves the test early. This matters because the test backend refers to local
    // variables; they are declared before this guard and so outlive it.
    struct Restore {
        QNScreenSaverInhibitor::Backend previous;
        ~Restore() { QNScreenSaverInhibitor::SetBackend(std::move(previous)); }
    } restore{QNScreenSaverInhibitor::SetBackend(backend)};

    const std::function<void(QNSlideshowWnd&)> ends[] = {
        [](QNSlideshowWnd& show) { show.End(); },
        [](QNSlideshowWnd& show) { QTest::keyClick(show.Window(), Qt::Key_Escape); },
        [](QNSlideshowWnd& show) { show.Window()->close(); },
    };
    // The hold is checked inside the show before it is ended and again after Run() has returned,
    // once for each way of ending.
    for (const auto& end : ends) {
        QNSlideshowWnd show(images);
        EXPECT_TRUE(RunShow(show, nullptr, [&] {
            EXPECT_EQ(held.size(), 1u);
            end(show);
        }, false));
        EXPECT_TRUE(held.empty());
    }

    // The backend captured this variable by reference, so the change takes effect without
    // installing it again.
    answer = false;
    QNSlideshowWnd unheld(images);
    EXPECT_TRUE(RunShow(unheld, nullptr, [&] { EXPECT_TRUE(held.empty()); }));
    EXPECT_TRUE(held.empty());
}

TEST_F(SlideshowTest, ZoomFillsTheScreen)
{
    std::vector<Image*> images = MakePictures(1);
    QNSlideshowWnd show(images);
    EXPECT_TRUE(RunShow(show, nullptr, [&] {
        // The window covers the screen, whose size differs between machines, so the expected size
        // is calculated from the window instead of being written down.
        const QSize expected = QNSlideshowWnd::ShownSize({50, 30}, show.Window()->size(), true);
        QTRY_VERIFY(!show.IsLoading());
        EXPECT_EQ(QSize(show.Bitmap().GetWidth(), show.Bitmap().GetHeight()), expected);
        // Makes sure the picture really was enlarged; otherwise an unscaled 50 x 30 could meet the
        // check above.
        EXPECT_GT(expected.width(), 50);
    }));
}

TEST_F(SlideshowTest, PictureCentredAboveTheStrip)
{
    std::vector<Image*> images = MakePictures(1);  // 50 x 30
    QNSlideshowWnd show(images);
    show.SetZoom(false);
    EXPECT_TRUE(RunShow(show, nullptr, [&] {
        QWidget* w = show.Window();
        QTRY_VERIFY(!show.IsLoading());
        const QImage shot = w->grab().toImage();
        // Half of 50 is 25 and half of 30 is 15; the vertical centre is that of the area above the
        // 20-pixel strip, not of the whole window.
        const int x = w->width() / 2 - 25;
        const int y = (w->height() - 20) / 2 - 15;
        const QColor picture(20, 0, 0), black(0, 0, 0);
        // Two opposite corners must have the picture's colour and the pixels just outside must be
        // black, so a shift by a single pixel in either direction is caught.
        EXPECT_EQ(shot.pixelColor(x, y), picture);
        EXPECT_EQ(shot.pixelColor(x + 49, y + 29), picture);
        EXPECT_EQ(shot.pixelColor(x - 1, y), black);
        EXPECT_EQ(shot.pixelColor(x + 50, y + 29), black);
        EXPECT_EQ(shot.pixelColor(x, y + 30), black);
        // The counter is grey in the strip at the left.
        bool grey = false;
        // Text looks different with each font, so any pixel brighter than 40 in the first 60
        // columns of the strip will do. The picture's own red is 20 and cannot be mistaken for the
        // counter.
        for (int px = 0; px < 60 && !grey; ++px)
            for (int py = w->height() - 20; py < w->height() && !grey; ++py)
                grey = shot.pixelColor(px, py).red() > 40;
        EXPECT_TRUE(grey);
    }));
}

TEST_F(SlideshowTest, EmptyShowHasButtonsAndNoCounter)
{
    QNSlideshowWnd show({});
    EXPECT_TRUE(RunShow(show, nullptr, [&] {
        for (int id : {QNSlideshowWnd::PreviousId, QNSlideshowWnd::PlayId, QNSlideshowWnd::NextId,
                       QNSlideshowWnd::CloseId})
            EXPECT_NE(ControlId::Find<QPushButton>(show.Window(), id), nullptr) << id;
        EXPECT_FALSE(show.IsTimerRunning());
        EXPECT_EQ(show.CounterText(), "");
        // With no pictures there is no index to step to and nothing to play: both calls must be
        // harmless, and the timer must stay off.
        show.Next();
        show.PausePlay();
        EXPECT_FALSE(show.IsTimerRunning());
        QTest::keyClick(show.Window(), Qt::Key_Escape);
    }, false));
}

// Pictures are read on a worker: the strip says so meanwhile, and a picture read for a slide
// the show has already left is dropped.
TEST_F(SlideshowTest, QuickNavigationShowsTheLastSlideOnly)
{
    std::vector<Image*> images = MakePictures(4);
    QNSlideshowWnd show(images);
    show.SetZoom(false);
    EXPECT_TRUE(RunShow(show, nullptr, [&] {
        // The three steps run without returning to the event loop, so the checks that follow still
        // see the loading state and no bitmap.
        show.Next();
        show.Next();
        show.Next();
        EXPECT_EQ(show.Index(), 3u);
        EXPECT_TRUE(show.IsLoading());
        EXPECT_FALSE(show.Bitmap().IsAllocated());
        QTRY_VERIFY(!show.IsLoading());
        EXPECT_EQ(show.Bitmap().GetWidth(), 80); // the fourth picture, 80 x 30
        // The wait lets events through, which gives a late read of an earlier slide the chance to
        // arrive; it would show as a width of 50, 60 or 70.
        QTest::qWait(50); // nothing that arrives later replaces it
        EXPECT_EQ(show.Bitmap().GetWidth(), 80);
        EXPECT_EQ(show.CounterText(), "4 / 4");
    }));
}

TEST_F(SlideshowTest, MissingFileSaysSoOnBlackAndTheShowGoesOn)
{
    std::vector<Image*> images = MakePictures(3);
    // The catalogue row stays while the file goes, so the failure comes up when the slide is read.
    std::filesystem::remove(File("repository/image2.png"));
    QNSlideshowWnd show(images);
    EXPECT_TRUE(RunShow(show, nullptr, [&] {
        show.Next();
        EXPECT_EQ(show.Index(), 1u);
        QTRY_VERIFY(!show.IsLoading());
        EXPECT_FALSE(show.Bitmap().IsAllocated());
        EXPECT_EQ(show.CounterText(), "");
        const std::string told = show.GetProblem().toStdString();
        EXPECT_NE(told.find("missing"), std::string::npos) << told;
        EXPECT_NE(told.find("image2.png"), std::string::npos) << told;
        // Forces a paint at once, while there is a problem text and no bitmap to draw.
        show.Window()->repaint();
        // The next good picture has to clear the problem text and bring the counter back.
        show.Next();
        QTRY_VERIFY(!show.IsLoading());
        EXPECT_TRUE(show.Bitmap().IsAllocated());
        EXPECT_TRUE(show.GetProblem().isEmpty());
        EXPECT_EQ(show.CounterText(), "3 / 3");
    }));
    // The problem is told within the show; a message box would hold up a show that runs
    // unattended.
    EXPECT_TRUE(prompts.empty());
}

// A picture too large to decode whole within the decoding limit is shown from a reduced
// decode, and the strip says so beside the counter.
TEST_F(SlideshowTest, APictureTooLargeToDecodeWholeIsShownReducedWithAWord)
{
    std::vector<Image*> images = MakePictures(2);
    // Replaces the second picture's file under the same name before the show reads it; the
    // catalogue row is left as it was.
    QImage large(2000, 1000, QImage::Format_RGB32);
    large.fill(QColor(0, 90, 0));
    ASSERT_TRUE(large.save(QString::fromStdString(File("repository/image2.png").string())));
    // 2000 x 1000 pixels of 4 bytes are 8,000,000 bytes, above the limit of 5,242,880.
    DecodeBudget::Instance().SetLimit(5 << 20); // 8 MB whole; row by row far less
    // The budget is shared by the whole process, so the limit is set back on every way out, a
    // failed assertion included.
    struct Restore {
        ~Restore() { DecodeBudget::Instance().SetLimit(0); }
    } restore;
    QNSlideshowWnd show(images);
    EXPECT_TRUE(RunShow(show, nullptr, [&] {
        // The first picture is 50 x 30 and fits the limit, so its counter carries no addition.
        QTRY_VERIFY(!show.IsLoading());
        EXPECT_EQ(show.CounterText(), "1 / 2");
        show.Next();
        QTRY_VERIFY(!show.IsLoading());
        EXPECT_TRUE(show.GetProblem().isEmpty()) << show.GetProblem().toStdString();
        ASSERT_TRUE(show.Bitmap().IsAllocated());
        EXPECT_TRUE(show.Bitmap().IsReduced());
        // The words after the counter name the full size of the file, not that of the reduced
        // bitmap.
        const QString counter = show.CounterText();
        EXPECT_TRUE(counter.startsWith(QStringLiteral("2 / 2 - "))) << counter.toStdString();
        EXPECT_TRUE(counter.contains(QStringLiteral("2000 x 1000"))) << counter.toStdString();
        show.Window()->repaint();
    }));
    EXPECT_TRUE(prompts.empty());
}

TEST_F(SlideshowTest, TheCommandReadsTheFourSettings)
{
    std::vector<Image*> images = MakePictures(3);
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    config.SetInt("SlideshowDelay", 3);
    config.SetBool("SlideshowLoop", false);
    config.SetBool("SlideshowZoom", false);
    config.SetBool("SlideshowShuffle", false);
    bool seen = false;
    // RunSelection builds the show itself and returns when it has ended, so the checks are queued
    // first and reach the show through Running().
    QTimer::singleShot(0, [&] {
        QNSlideshowWnd* show = QNSlideshowWnd::Running();
        ASSERT_NE(show, nullptr);
        seen = true;
        EXPECT_EQ(show->DelayMs(), 3000);
        EXPECT_FALSE(show->GetLoop());
        EXPECT_FALSE(show->GetZoom());
        // With shuffle off the pictures keep the order in which they were handed over.
        EXPECT_EQ(show->Images(), images);
        show->End();
    });
    QNSlideshowWnd::RunSelection(images, nullptr);
    // Catches the case in which the queued checks did not run or found no show; without it they
    // could be skipped unnoticed.
    EXPECT_TRUE(seen);
    EXPECT_EQ(QNSlideshowWnd::Running(), nullptr);
}

} // namespace
