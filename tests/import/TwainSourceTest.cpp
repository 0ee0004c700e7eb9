// The scanner source over SANE, with the test backend as the scanner: device list, flatbed and
// feeder, grey and colour frames of 1, 8 and 16 bits, three-pass and hand-scanner pages,
// failures, and the chooser.

#include "acquire/QNAcquireException.h"
#include "acquire/QNTwainSource.h"
#include "acquire/SaneAccess.h"
#include "acquire/ScanPageAssembler.h"
#include "import/SaneTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace QNImportTest;

namespace {

// Chooses the settings given, without a window.
class ScopedChoice {
public:
    // Puts a chooser in place for the lifetime of the object, so that Select() is answered by
    // code. The settings and the answer are captured by value, but offered is reached through
    // this, so the object has to stay where it was built while its chooser is installed.
    explicit ScopedChoice(QNScanSettings settings, bool accept = true)
    {
        // SetChooser hands back the chooser it replaces, and keeping that one lets the destructor
        // put it back. Objects of this class must therefore end in the reverse order of their
        // making.
        m_previous = QNTwainSource::SetChooser(
            [settings, accept, this](QWidget*, const std::vector<QNScannerDevice>& devices, QNScanSettings& chosen) {
                offered = devices;
                // A refusal leaves chosen as it came, so a test can tell whether Select() changes
                // the source's settings by itself.
                if (accept)
                    chosen = settings;
                return accept;
            });
    }
    ~ScopedChoice() { QNTwainSource::SetChooser(m_previous); }
    std::vector<QNScannerDevice> offered;

private:
    QNTwainSource::Chooser m_previous;
};

// The device defaults to the first test scanner, so a test that wants no device has to pass an
// empty string explicitly.
QNScanSettings Settings(std::vector<std::pair<std::string, std::string>> options, std::string device = "test:0")
{
    QNScanSettings s;
    s.device = std::move(device);
    s.options = std::move(options);
    return s;
}

// Acquires with the settings and returns the pages' pictures (copies).
std::vector<RasterImage> Scan(const QNScanSettings& settings, std::string* error = nullptr, int* result = nullptr)
{
    // Each call works with a source of its own, so no pages, settings or error text carry over
    // from an earlier scan in the same test.
    QNTwainSource source;
    source.SetSettings(settings);
    const int r = source.Acquire(3);
    if (result)
        *result = r;
    // Overwritten on success as well as on failure, so one string can serve several scans in a
    // row.
    if (error)
        *error = source.LastError();
    std::vector<RasterImage> pages;
    // GetPages() gives pointers to pages that stay with the local source, so the pictures are
    // copied before it goes out of scope.
    for (RasterImage* page : source.GetPages())
        pages.push_back(*page);
    return pages;
}

class TwainSource : public ::testing::Test {
protected:
    void SetUp() override { QN_REQUIRE_TEST_SCANNER(); }
    // The stall limit is set through a static call and outlives a test. One test lowers it to 20
    // ms; putting it back here also works when an ASSERT leaves the body early, and keeps slow
    // scans in later tests from being given up.
    void TearDown() override { SaneAccess::SetStallLimit(std::chrono::milliseconds(60000)); }
    // As a member it is built before SetUp() runs and lasts until after TearDown(), so the scanner
    // check and the whole test body run under this configuration.
    ScopedSaneConfig sane;
};

} // namespace

TEST_F(TwainSource, ListsTheTestScannersAndSelectsThroughTheChooser)
{
    QNTwainSource source;
    EXPECT_EQ(source.IsAvailable(), 1);
    ASSERT_EQ(source.Devices().size(), 2u);
    EXPECT_EQ(source.Devices()[0].name, "test:0");
    EXPECT_EQ(source.Devices()[1].name, "test:1");

    {
        ScopedChoice cancel(Settings({}), false);
        EXPECT_EQ(source.Select(), 0);
        // The devices are recorded before the answer is given, so a cancelled choice shows them
        // too.
        EXPECT_EQ(cancel.offered.size(), 2u);
        // The refused settings named test:0, so an empty device shows that nothing of them reached
        // the source.
        EXPECT_TRUE(source.GetSettings().device.empty());
    }
    // The second scanner is taken because test:0 is the default of Settings() and would prove
    // less.
    ScopedChoice choose(Settings({{"mode", "Color"}}, "test:1"));
    EXPECT_EQ(source.Select(), 1);
    EXPECT_EQ(source.GetSettings().device, "test:1");
    EXPECT_EQ(source.GetSettings().Get("mode"), "Color");
}

TEST_F(TwainSource, AFlatbedGivesOnePageAndTheFeederTenPages)
{
    const std::vector<RasterImage> flatbed = Scan(Settings({}));
    ASSERT_EQ(flatbed.size(), 1u);
    EXPECT_EQ(flatbed[0].GetWidth(), 157);
    EXPECT_EQ(flatbed[0].GetHeight(), 196);
    EXPECT_EQ(flatbed[0].GetBitsPerPixel(), 8);

    const std::vector<RasterImage> feeder = Scan(Settings({{"source", "Automatic Document Feeder"}}));
    EXPECT_EQ(feeder.size(), 10u);
    for (const RasterImage& page : feeder)
        EXPECT_EQ(page.GetImage().size(), QSize(157, 196));
}

TEST_F(TwainSource, FramesBecomePicturesOfTheirModeAndDepth)
{
    // Here depth is the bits of one sample and bits those of a whole pixel in the finished
    // picture. Colour has three samples, so 8 gives 24 and 16 gives 48, although Format_RGBX64
    // stores 64. Colour of 1 bit is widened to 8 bits a sample and also ends at 24.
    struct Case {
        const char* mode;
        const char* depth;
        int bits;
        QImage::Format format;
    };
    const std::vector<Case> cases = {{"Gray", "1", 1, QImage::Format_Mono},
                                     {"Gray", "8", 8, QImage::Format_Grayscale8},
                                     {"Gray", "16", 16, QImage::Format_Grayscale16},
                                     {"Color", "1", 24, QImage::Format_RGB888},
                                     {"Color", "8", 24, QImage::Format_RGB888},
                                     {"Color", "16", 48, QImage::Format_RGBX64}};
    for (const Case& c : cases) {
        // SANE marks black with a 1 in single-bit grey frames, while deeper samples grow brighter
        // with their value. Trying both white and black shows a mix-up of the two at every depth.
        for (const char* picture : {"Solid white", "Solid black"}) {
            const bool white = std::string(picture) == "Solid white";
            const std::vector<RasterImage> pages =
                Scan(Settings({{"mode", c.mode}, {"depth", c.depth}, {"test-picture", picture}}));
            ASSERT_EQ(pages.size(), 1u) << c.mode << c.depth;
            const QImage& image = pages[0].GetImage();
            EXPECT_EQ(pages[0].GetBitsPerPixel(), c.bits) << c.mode << c.depth;
            EXPECT_EQ(image.format(), c.format) << c.mode << c.depth;
            EXPECT_EQ(image.size(), QSize(157, 196));
            // The far corner checks the end of the last line. At 1 bit, 157 pixels fill 19 bytes
            // and 5 bits of a twentieth, so column 156 sits in that partly used byte.
            for (const QPoint& p : {QPoint(0, 0), QPoint(156, 195), QPoint(80, 100)})
                EXPECT_EQ(image.pixel(p), white ? qRgb(255, 255, 255) : qRgb(0, 0, 0))
                    << c.mode << c.depth << picture;
        }
    }
}

TEST_F(TwainSource, ThreePassPaddedAndHandScannerPagesMatchTheOrdinaryScan)
{
    const auto pattern = [](std::vector<std::pair<std::string, std::string>> extra) {
        std::vector<std::pair<std::string, std::string>> options = {{"mode", "Color"}, {"test-picture", "Color pattern"}};
        options.insert(options.end(), extra.begin(), extra.end());
        return Settings(options);
    };
    const std::vector<RasterImage> single = Scan(pattern({}));
    ASSERT_EQ(single.size(), 1u);

    const std::vector<RasterImage> threePass = Scan(pattern({{"three-pass", "true"}}));
    ASSERT_EQ(threePass.size(), 1u);
    EXPECT_EQ(threePass[0].GetBitsPerPixel(), 24);
    // Comparing QImages takes their format into account, so both are brought to RGB32 and only the
    // pixels decide.
    EXPECT_EQ(threePass[0].GetImage().convertToFormat(QImage::Format_RGB32),
              single[0].GetImage().convertToFormat(QImage::Format_RGB32));

    // Lines with wasted pixels at their ends keep only the pixels the line holds.
    const std::vector<RasterImage> padded = Scan(pattern({{"ppl-loss", "7"}}));
    ASSERT_EQ(padded.size(), 1u);
    // Of the 157 pixels of an ordinary line, 7 are lost, which leaves 150; the number of lines
    // does not change.
    EXPECT_EQ(padded[0].GetWidth(), 150);
    EXPECT_EQ(padded[0].GetHeight(), 196);

    // A hand scanner tells the height only by ending the data.
    const std::vector<RasterImage> hand = Scan(Settings({{"hand-scanner", "true"}}));
    ASSERT_EQ(hand.size(), 1u);
    EXPECT_GT(hand[0].GetHeight(), 0);
    EXPECT_GT(hand[0].GetWidth(), 0);
}

TEST_F(TwainSource, FailuresAreReportedAndKeepNoPage)
{
    std::string error;
    int result = -1;
    // The backend is told to answer reads with a jam, so the scan starts normally and fails while
    // data are fetched.
    EXPECT_TRUE(Scan(Settings({{"read-return-value", "SANE_STATUS_JAMMED"}}), &error, &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_NE(error.find("jammed"), std::string::npos) << error;

    EXPECT_TRUE(Scan(Settings({}, "test:9"), &error, &result).empty());
    EXPECT_EQ(result, 0);
    // The message has to name the device asked for, so that the user can see which scanner was not
    // found.
    EXPECT_NE(error.find("test:9"), std::string::npos) << error;

    EXPECT_TRUE(Scan(Settings({}, ""), &error, &result).empty());
    EXPECT_EQ(result, 0);

    // A value the scanner cannot take.
    EXPECT_TRUE(Scan(Settings({{"depth", "many"}}), &error, &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_NE(error.find("depth"), std::string::npos) << error;
}

TEST_F(TwainSource, AScannerThatOffersToBeWaitedOnGivesTheSamePageAndIsGivenUpWhenItStalls)
{
    const auto grid = [](std::vector<std::pair<std::string, std::string>> extra) {
        std::vector<std::pair<std::string, std::string>> options = {{"mode", "Color"}, {"test-picture", "Grid"}};
        options.insert(options.end(), extra.begin(), extra.end());
        return Settings(options);
    };
    const std::vector<RasterImage> plain = Scan(grid({}));
    ASSERT_EQ(plain.size(), 1u);
    // The ways of delivery differ but the picture may not. With 8-bit samples a line takes 157 * 3
    // = 471 bytes, so reads of at most 1000 bytes end inside a line and the rest must be joined to
    // the next read.
    for (const auto& io : {std::vector<std::pair<std::string, std::string>>{{"select-fd", "true"}},
                           {{"select-fd", "true"}, {"read-limit", "true"}, {"read-limit-size", "1000"}},
                           {{"select-fd", "true"}, {"read-delay", "true"}, {"read-delay-duration", "1000"}}}) {
        std::string error;
        const std::vector<RasterImage> pages = Scan(grid(io), &error);
        ASSERT_EQ(pages.size(), 1u) << io.size() << error;
        EXPECT_EQ(pages[0].GetImage(), plain[0].GetImage()) << io.size();
    }

    // A scanner that holds its data back longer than the stall limit fails the scan at the
    // limit instead of holding the program.
    SaneAccess::SetStallLimit(std::chrono::milliseconds(20));
    std::string error;
    int result = -1;
    // The backend counts the delay in microseconds: 200000 are 200 ms, ten times the limit just
    // set, while the 1000 used above are only 1 ms and pass.
    EXPECT_TRUE(Scan(grid({{"select-fd", "true"}, {"read-delay", "true"}, {"read-delay-duration", "200000"}}),
                     &error, &result)
                    .empty());
    EXPECT_EQ(result, 0);
    EXPECT_NE(error.find("sends no data"), std::string::npos) << error;
}

TEST_F(TwainSource, PagesStayWithTheSourceUntilCleared)
{
    QNTwainSource source;
    // A callback without a delivered picture keeps nothing.
    EXPECT_EQ(source.AcquireCallBack(), 1);
    EXPECT_TRUE(source.GetPages().empty());

    source.SetSettings(Settings({{"source", "Automatic Document Feeder"}}));
    ASSERT_EQ(source.Acquire(3), 1);
    const std::vector<RasterImage*> pages = source.GetPages();
    ASSERT_EQ(pages.size(), 10u);
    // Asking for the pages does not hand them over: a second call gives the same pointers in the
    // same order.
    EXPECT_EQ(source.GetPages(), pages);
    source.ClearPages();
    EXPECT_TRUE(source.GetPages().empty());

    // A callback that answers otherwise stops the feeder after that page.
    struct StopAfterThree : QNTwainSource {
        int AcquireCallBack() override
        {
            // The base method stores the delivered page, so it has to run before the count. After
            // the third page the size is 3, 3 < 3 is false, and the 0 returned ends the feed with
            // three pages kept.
            QNTwainSource::AcquireCallBack();
            return GetPages().size() < 3 ? 1 : 0;
        }
    } stopping;
    stopping.SetSettings(Settings({{"source", "Automatic Document Feeder"}}));
    // Stopping from the callback counts as success, unlike a failed scan, which returns 0 and
    // leaves no pages.
    EXPECT_EQ(stopping.Acquire(3), 1);
    EXPECT_EQ(stopping.GetPages().size(), 3u);
}

TEST(TwainSourceWithoutScanners, SaysThatNoneIsThere)
{
    // The flag makes a configuration without scanners. The test stands outside the TwainSource
    // fixture because that one sets up its own configuration and requires the test scanner.
    ScopedSaneConfig none(false);
    QNTwainSource source;
    EXPECT_EQ(source.IsAvailable(), 0);
    EXPECT_FALSE(source.LastError().empty());
    EXPECT_EQ(source.Select(), 0);
}

TEST(ScanPageAssembler, RefusesFramesThatMakeNoPicture)
{
    // Fills in one frame header. A line count of -1 stands for a height not known beforehand, and
    // last is false only for a frame that others of the same page follow.
    const auto frame = [](int format, int depth, int ppl, int bpl, int lines, bool last = true) {
        ScanFrameParameters p;
        p.format = format;
        p.depth = depth;
        p.pixelsPerLine = ppl;
        p.bytesPerLine = bpl;
        p.lines = lines;
        p.lastFrame = last;
        return p;
    };
    // Each entry breaks a rule that must be caught before any data arrive. Ten RGB pixels need 30
    // bytes, not 29. The last entry needs 2^29 * 6 = 3221225472 bytes a line, more than a signed
    // 32-bit int can hold.
    const std::vector<ScanFrameParameters> bad = {
        frame(7, 8, 10, 10, 10),                    // unknown kind
        frame(ScanFrameParameters::Gray, 4, 10, 10, 10), // four bits a sample
        frame(ScanFrameParameters::Rgb, 8, 10, 29, 10),  // lines shorter than their pixels
        frame(ScanFrameParameters::Gray, 8, 0, 10, 10),
        frame(ScanFrameParameters::Gray, 8, 10, 10, 0),
        frame(ScanFrameParameters::Gray, 8, 100000, 100000, 100000), // beyond the decode limit
        // 13 pixels in lines of 512 MB: 2.5 GB announced, which was reserved at once.
        frame(ScanFrameParameters::Gray, 1, 13, 0x20000002, 5),
        // Lines of 2^29 pixels of 48 bits said to take 0 bytes: the bytes the pixels need
        // overflowed, the frame was taken, and its data were divided into lines of 0 bytes.
        frame(ScanFrameParameters::Rgb, 16, 0x20000000, 0, -1),
    };
    for (const ScanFrameParameters& p : bad) {
        // A new assembler for each header makes sure that the refusal comes from that header and
        // not from the state an earlier one left.
        ScanPageAssembler page;
        EXPECT_THROW(page.BeginFrame(p), QNAcquireException) << p.format << " " << p.depth;
    }

    // A frame that ends before its first whole line.
    ScanPageAssembler shortPage;
    shortPage.BeginFrame(frame(ScanFrameParameters::Gray, 8, 10, 10, 5));
    const unsigned char bytes[9] = {};
    // Nine bytes are one short of a 10-byte line. With no whole line there is nothing to keep, so
    // EndFrame() throws, unlike for the cut page below.
    shortPage.AddData(bytes, sizeof bytes);
    EXPECT_THROW(shortPage.EndFrame(), QNAcquireException);

    // Three-pass frames must be the three colours once each.
    ScanPageAssembler twice;
    const unsigned char line[4] = {1, 2, 3, 4};
    twice.BeginFrame(frame(ScanFrameParameters::Red, 8, 4, 4, 1, false));
    twice.AddData(line, 4);
    twice.EndFrame();
    // Red alone does not make a page: green and blue are still due, so the second red is refused
    // and no picture can be taken.
    EXPECT_FALSE(twice.IsComplete());
    EXPECT_THROW(twice.BeginFrame(frame(ScanFrameParameters::Red, 8, 4, 4, 1, false)), QNAcquireException);
    EXPECT_THROW(twice.TakePicture(), QNAcquireException);

    // A page cut short keeps its whole lines.
    ScanPageAssembler cut;
    cut.BeginFrame(frame(ScanFrameParameters::Gray, 8, 4, 4, 10));
    const unsigned char data[10] = {0, 50, 100, 150, 200, 250, 0, 0, 9, 9};
    // Ten bytes in lines of 4 make two whole lines; the two 9s left over are dropped, and the
    // height becomes 2 instead of the 10 announced.
    cut.AddData(data, sizeof data);
    cut.EndFrame();
    const RasterImage picture = cut.TakePicture();
    EXPECT_EQ(picture.GetImage().size(), QSize(4, 2));
    EXPECT_EQ(qGray(picture.GetImage().pixel(1, 0)), 50);
    // Row 1 starts at data[4], so its column 1 is data[5], which is 250.
    EXPECT_EQ(qGray(picture.GetImage().pixel(1, 1)), 250);
}
