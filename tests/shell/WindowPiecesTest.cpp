// The shared window pieces: checked label formatting, the prompt seam, the progress window,
// toolbar strips, the splitter, the caption label, scrolling, the off-screen painter, the
// splash and the picture details dialog.

#include "ShellFixture.h"

#include "model/definitions/EnumerationOption.h"
#include "model/records/ImageRecord.h"
#include "model/exceptions/QNException.h"
#include "xml/QNXmlLoadException.h"
#include "xml/QNXmlSaveException.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "frame/LoadToolbarImages.h"
#include "controls/QNCaptionStatic.h"
#include "app/QNGuardedApplication.h"
#include "tray/QNImageDetailsDialog.h"
#include "frame/QNMainFrame.h"
#include "tray/QNMemDC.h"
#include "controls/QNProgressWnd.h"
#include "tray/QNScrollHelper.h"
#include "tray/WheelAccumulator.h"
#include "controls/QNSplitterWnd.h"
#include "system/QNScreenPlacement.h"
#include "system/QNMainWindow.h"

#include <QAction>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

namespace {

using QNShellTest::ShellFixture;
namespace fs = std::filesystem;

TEST(LabelFormatter, SubstitutesExactlyTheValuesGiven)
{
    struct Case {
        const char* text;
        QStringList values;
        const char* expected;
    };
    // Values arrive as ready text and go in as they stand, so precision and width count for
    // nothing: "%.1lf" with "3.5" gives "3.5", and "%-5d|" with "4" gives "4|" without padding.
    // "%%" becomes one percent sign and uses up no value.
    const Case cases[] = {
        {"Image #%d", {"7"}, "Image #7"},
        {"%s of %d", {"3", "10"}, "3 of 10"},
        {"%ld pictures, %.1lf %s", {"12", "3.5", "MB"}, "12 pictures, 3.5 MB"},
        {"100%% done", {}, "100% done"},
        {"%s and %s", {"one"}, "one and %s"},  // too few values: the rest stays
        {"no conversion", {"dropped"}, "no conversion"},
        {"%n %p %", {"x"}, "%n %p %"},  // no printf letter: left alone, nothing written
        {"%-5d|", {"4"}, "4|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LabelFormatter::Format(c.text, c.values).toStdString(), c.expected) << c.text;
}

// Abort is offered by none of these requests, so each call has to fall back to an answer the
// caller can handle: false for yes/no, Cancel for yes/no/cancel, and Ok where that is the one
// button.
TEST(Prompt, AnswersOutsideTheRequestBecomeTheEscapeAnswer)
{
    QNPrompt::ScopedHandler h([](const QNPrompt::Request&) { return QMessageBox::Abort; });
    EXPECT_FALSE(QNPrompt::AskYesNo(nullptr, "question"));
    EXPECT_EQ(QNPrompt::AskYesNoCancel(nullptr, "question"), QMessageBox::Cancel);
    EXPECT_EQ(QNPrompt::Show({nullptr, QMessageBox::Information, {}, "t", QMessageBox::Ok}),
              QMessageBox::Ok);
}

TEST(Prompt, DefaultCaptionIsTheApplicationsAndExceptionsNameTheirOrigin)
{
    std::vector<QNPrompt::Request> seen;
    // The lambda answers in place of a user, so no box blocks the run. It keeps copies because the
    // request is read after the call that passed it has returned.
    QNPrompt::ScopedHandler h([&](const QNPrompt::Request& r) {
        seen.push_back(r);
        return QMessageBox::Ok;
    });
    QNPrompt::Information(nullptr, "hello");
    QNPrompt::ReportException(nullptr, QNException(64, "common/source/core/ImageManager", 12,
                                                   "Database not connected"));
    // The size check is an ASSERT because the lines below index both entries; going on with fewer
    // would read past the end of the vector.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].caption.isEmpty());
    EXPECT_EQ(seen[1].icon, QMessageBox::Critical);
    EXPECT_TRUE(seen[1].text.contains("Database not connected"));
    // The first constructor argument, 64, is what reaches the user as the code, next to the
    // message.
    EXPECT_TRUE(seen[1].text.contains("code 64"));
}

// A failed load or save of an XML file says which file and why, under the fixed text.
TEST(Prompt, ExceptionsThatKnowTheFileShowItAndTheReason)
{
    // The two exceptions are reported in turn, so seen[0] belongs to the failed load and seen[1]
    // to the failed save.
    std::vector<QNPrompt::Request> seen;
    QNPrompt::ScopedHandler h([&](const QNPrompt::Request& r) {
        seen.push_back(r);
        return QMessageBox::Ok;
    });
    QNPrompt::ReportException(
        nullptr, QNXmlLoadException("common/source/core/Xerces/XercesUserFile", 178,
                                    "/p/QNUser.xml", "/p/QNUser.xml", 12, 3,
                                    "expected end of tag 'Strings'"));
    QNPrompt::ReportException(
        nullptr, QNXmlSaveException("common/source/core/Xerces/XercesConfigurationFile", 204,
                                    "/p/QNConfiguration.xml",
                                    "cannot create a temporary file in /p: Permission denied"));
    ASSERT_EQ(seen.size(), 2u);
    // The numbers 12 and 3 given to the load exception come out as line and column, between the
    // path and the reason. The match is anchored at the start, so the fixed text and the blank
    // line after it are checked as well.
    EXPECT_TRUE(seen[0].text.startsWith("Unknown exception!\n\n/p/QNUser.xml: line 12, column 3: "
                                        "expected end of tag 'Strings'"))
        << seen[0].text.toStdString();
    EXPECT_TRUE(seen[1].text.contains("/p/QNConfiguration.xml could not be saved: cannot create a "
                                      "temporary file in /p: Permission denied"))
        << seen[1].text.toStdString();
    // The 204 handed to the save exception is not shown as its code; the text carries code 1,
    // which the constructor call does not mention.
    EXPECT_TRUE(seen[1].text.contains("code 1"));
}

// An exception that a handler lets through is reported by the application object (the
// suite runs under the program's own application class) and goes no further.
TEST(GuardedApplication, ExceptionFromAnEventHandlerIsReported)
{
    // The exception leaves event() and travels up into the application object's notify, through
    // which sendEvent delivers. One event type raises the program's own exception, the other a
    // standard one, because the report must work for both.
    class Throwing : public QObject {
    public:
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::User)
                throw QNCoreException(37, "ui/Test", 1, "Missing configuration value Strings/X");
            // Adding 1 to the enumerator yields a plain int, so it is cast back to an event type
            // before the comparison.
            if (e->type() == QEvent::Type(QEvent::User + 1))
                throw std::runtime_error("plain failure");
            return QObject::event(e);
        }
    };
    // With a plain QApplication the exceptions would come straight out of sendEvent, so the test
    // first makes sure that it runs under the guarded class.
    ASSERT_NE(dynamic_cast<QNGuardedApplication*>(QCoreApplication::instance()), nullptr);
    std::vector<QString> seen;
    QNPrompt::ScopedHandler h([&](const QNPrompt::Request& r) {
        seen.push_back(r.text);
        return QMessageBox::Ok;
    });
    Throwing target;
    // Events on the stack are fine here because sendEvent delivers before it returns and does not
    // take ownership; postEvent would need them on the heap.
    QEvent first(QEvent::User);
    QEvent second(QEvent::Type(QEvent::User + 1));
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&target, &first));
    EXPECT_NO_THROW(QCoreApplication::sendEvent(&target, &second));
    // Two events must give exactly two reports: neither may be lost, and neither may be shown
    // twice.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].contains("Missing configuration value Strings/X"));
    EXPECT_TRUE(seen[1].contains("plain failure"));
}

TEST(ProgressWindow, TitleShowsThePercentageOfTheRange)
{
    QNProgressWnd progress(nullptr, "Importing");
    EXPECT_TRUE(progress.isVisible());
    progress.SetRange(0, 3, 1);
    // Step returns the position before the move, here 0, and goes on to 1. One of 3 is 33.3, shown
    // as 33; the next step makes 66.7, shown as 67.
    EXPECT_EQ(progress.Step(), 0);
    EXPECT_EQ(progress.windowTitle().toStdString(), "Importing [33%]");
    progress.Step();
    EXPECT_EQ(progress.windowTitle().toStdString(), "Importing [67%]");
    // SetPos also returns the position it replaces: two steps had led to 2.
    EXPECT_EQ(progress.SetPos(3), 2);
    EXPECT_EQ(progress.windowTitle().toStdString(), "Importing [100%]");
    EXPECT_EQ(progress.GetPercent(), 100);

    // An empty range always shows 0 percent.
    progress.SetRange(5, 5, 1);
    // The range from 5 to 5 has no width to divide by, so the percentage is 0 even for a position
    // beyond it.
    progress.SetPos(7);
    EXPECT_EQ(progress.GetPercent(), 0);
    EXPECT_EQ(progress.windowTitle().toStdString(), "Importing [0%]");

    // Halves round up.
    progress.SetRange(0, 8, 1);
    progress.SetPos(1);  // 12.5
    EXPECT_EQ(progress.GetPercent(), 13);
}

// The window lives in an inner block, so that the owner's state can be looked at after the window
// has been destroyed.
TEST(ProgressWindow, TextIsFormattedSafelyAndModalDisablesTheOwner)
{
    QWidget owner;
    owner.show();
    {
        QNProgressWnd progress(&owner);
        EXPECT_EQ(progress.GetTitle().toStdString(), "Progress");
        // The "%n" has to come out as ordinary text. In a real printf it would write through a
        // pointer that nobody passed.
        progress.SetText("%s of %d %n", {"1", "5"});
        EXPECT_EQ(progress.GetText().toStdString(), "1 of 5 %n");
        // Long text is cut, not refused: of 600 characters the first 511 places are filled and the
        // rest is dropped.
        progress.SetText(QString(600, 'x'));
        EXPECT_EQ(progress.GetText().size(), 511);
        // The search starts at the owner, so it succeeds only while the progress window hangs
        // below the owner in the object tree.
        EXPECT_NE(ControlId::Find<QLabel>(&owner, QNProgressWnd::TextId), nullptr);

        progress.BeginModal("Busy");
        EXPECT_TRUE(progress.IsModal());
        // The owner is locked while its own child, the progress window, stays usable. If the lock
        // reached the child too, the user could no longer cancel.
        EXPECT_FALSE(owner.isEnabled());
        EXPECT_TRUE(progress.isEnabled());
        // The return value tells the working loop whether to stop: false while the work may go on,
        // true once Cancel has been called, as checked below.
        EXPECT_FALSE(progress.PumpMessages());
        QTest::keyClick(&progress, Qt::Key_Escape);
        EXPECT_FALSE(progress.IsCancelled());  // Esc cancels only when the loop says so
        progress.Cancel();
        EXPECT_TRUE(progress.IsCancelled());
        EXPECT_TRUE(progress.PumpMessages());
        EXPECT_FALSE(progress.isVisible());
    }
    // A modal window that goes away must give the owner its input back, or the main window would
    // stay dead to mouse and keyboard.
    EXPECT_TRUE(owner.isEnabled());
}

// Writes a strip of count 16 x 16 images: a key colour everywhere except a coloured square in
// each image.
QString WriteStrip(const fs::path& dir, const char* name, int count, QImage::Format format)
{
    // Drawing is done in 32 bits whatever format is asked for, and the finished strip is converted
    // at the end. Three images make a strip of 48 x 16.
    QImage strip(16 * count, 16, QImage::Format_RGB32);
    strip.fill(QColor(255, 0, 255));
    QPainter p(&strip);
    // Each square covers pixels 4 to 11 of its image, so (0, 0) shows the key colour and (8, 8)
    // the square. The hue moves by 25 degrees an image, which keeps up to 15 images distinct: the
    // last one has 350.
    for (int i = 0; i < count; ++i)
        p.fillRect(i * 16 + 4, 4, 8, 8, QColor::fromHsv((i * 25) % 360, 255, 200));
    // The painter has to let go of the image before it is converted and saved.
    p.end();
    const QString path = QString::fromStdString((dir / name).string());
    // Threshold dithering maps each pixel to a near palette colour instead of scattering dots, so
    // flat areas stay flat in 8 bits. A failed save is an EXPECT because ASSERT returns without a
    // value and cannot be used in a function that returns a string.
    EXPECT_TRUE(strip.convertToFormat(format, Qt::ThresholdDither).save(path, "BMP"));
    return path;
}

TEST(ToolbarStrip, ImagesComeFromTheStripWithTheFirstPixelTransparent)
{
    QNTest::TempDir dir;
    const QString path = WriteStrip(dir.Path(), "strip24.bmp", 3, QImage::Format_RGB888);
    const auto strip = ReadToolbarStrip(path, 16);
    ASSERT_TRUE(strip.has_value());
    ASSERT_EQ(strip->images.size(), 3);
    EXPECT_TRUE(strip->masked);
    // The key colour is not passed in: it is taken from the strip, whose first pixel is magenta
    // here.
    EXPECT_EQ(strip->transparent, QColor(255, 0, 255));
    const QImage first = strip->images[0].toImage();
    EXPECT_EQ(first.size(), QSize(16, 16));
    EXPECT_EQ(qAlpha(first.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(first.pixel(8, 8)), 255);

    QToolBar toolbar;
    QAction* one = toolbar.addAction("one");
    // The separator is an action of the toolbar as well, but it must not use up an image: "two"
    // gets image 1, not image 2.
    toolbar.addSeparator();
    QAction* two = toolbar.addAction("two");
    ASSERT_TRUE(LoadToolbarImages(&toolbar, path, 16));
    EXPECT_FALSE(one->icon().isNull());
    EXPECT_EQ(two->icon().pixmap(16, 16).toImage().pixel(8, 8), strip->images[1].toImage().pixel(8, 8));
    // The strip holds one image more than there are buttons. It can still be fetched by its index
    // 2, while 3 is past the end and gives a null image.
    EXPECT_FALSE(ToolbarImage(&toolbar, 2).isNull());
    EXPECT_TRUE(ToolbarImage(&toolbar, 3).isNull());
}

TEST(ToolbarStrip, WideStripsPaletteStripsAndFailures)
{
    QNTest::TempDir dir;
    // Fifteen images make a strip 240 pixels wide, and none may be lost.
    EXPECT_EQ(ReadToolbarStrip(WriteStrip(dir.Path(), "wide.bmp", 15, QImage::Format_RGB888), 16)->images.size(), 15);

    // A palette strip is loaded without a mask, so its first pixel stays opaque, unlike in the
    // 24-bit strip.
    const auto palette = ReadToolbarStrip(WriteStrip(dir.Path(), "strip8.bmp", 2, QImage::Format_Indexed8), 16);
    ASSERT_TRUE(palette.has_value());
    EXPECT_FALSE(palette->masked);
    EXPECT_EQ(qAlpha(palette->images[0].toImage().pixel(0, 0)), 255);

    const QString good = WriteStrip(dir.Path(), "good.bmp", 2, QImage::Format_RGB888);
    // An image width of 0 could not divide the strip, so it is refused and no empty list comes
    // back.
    EXPECT_FALSE(ReadToolbarStrip(good, 0).has_value());
    EXPECT_FALSE(ReadToolbarStrip(good, 40).has_value());  // narrower than one image
    QToolBar toolbar;
    QAction* kept = toolbar.addAction(QIcon(QPixmap(16, 16)), "kept");
    // The cache key changes when an icon is replaced, so the same key after the failed load proves
    // that the button kept its old picture.
    const qint64 before = kept->icon().cacheKey();
    EXPECT_FALSE(LoadToolbarImages(&toolbar, QString::fromStdString((dir / "missing.bmp").string()), 16));
    EXPECT_EQ(kept->icon().cacheKey(), before);
}

TEST(Splitter, BarStaysWithinThePaneMinimums)
{
    QNSplitterWnd splitter(Qt::Horizontal);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    // The arguments are pane, ideal size and minimum size. Pane 0 asks for an ideal of 300 below
    // its minimum of 520 on purpose.
    splitter.SetPaneInfo(0, 300, 520);
    splitter.SetPaneInfo(1, 160, 160);
    splitter.resize(1000, 400);
    splitter.show();
    EXPECT_EQ(splitter.handleWidth(), 8);
    EXPECT_EQ(splitter.sizes().at(0), 520);  // the ideal size was raised to the minimum

    EXPECT_EQ(splitter.ClampBarPosition(100), 520);
    EXPECT_EQ(splitter.ClampBarPosition(600), 600);
    // The upper limit is the total less the bar and the second pane's minimum: 1000 - 8 - 160 =
    // 832.
    EXPECT_EQ(splitter.ClampBarPosition(990), 1000 - 8 - 160);
    splitter.DragBarTo(990);
    EXPECT_EQ(splitter.sizes().at(1), 160);

    // Too narrow for both: the upper limit wins.
    splitter.resize(600, 400);
    // At a width of 600 the upper limit is 432, below the 520 that pane 0 wants. Both a high and a
    // low request end at 432, so the second pane keeps its minimum and the first one gives way.
    EXPECT_EQ(splitter.ClampBarPosition(700), 600 - 8 - 160);
    EXPECT_EQ(splitter.ClampBarPosition(0), 600 - 8 - 160);
}

TEST(Splitter, DraggingTheBarWithTheMouseIsClamped)
{
    QNSplitterWnd splitter(Qt::Vertical);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.SetPaneInfo(0, 230, 200);
    splitter.SetPaneInfo(1, 300, 100);
    splitter.resize(300, 600);
    splitter.show();
    // Handle 1 is the bar between the two panes; Qt keeps handle 0 hidden.
    QSplitterHandle* bar = splitter.handle(1);
    ASSERT_NE(bar, nullptr);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 3));
    // Points are relative to the bar. Going 150 up from the ideal height of 230 would leave 80, so
    // the bar stops at the minimum of 200.
    QTest::mouseMove(bar, QPoint(5, 3 - 150));
    EXPECT_EQ(splitter.sizes().at(0), 200);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(5, 3 - 150));
}

TEST(CaptionLabel, ColourShowsAfterTheOwnerRepaints)
{
    QNCaptionStatic caption("2024");
    caption.resize(80, 24);
    caption.SetTextColor(QColor(200, 0, 0));
    EXPECT_EQ(caption.GetTextColor(), QColor(200, 0, 0));
    // Grabbing renders the label into a pixmap, so it need not be on the screen.
    const QImage shot = caption.grab().toImage();
    bool red = false;
    // Glyph edges are blended with the background, so an exact match would be fragile. One pixel
    // with strong red and little green is enough; the green limit keeps a light grey background
    // from counting as red.
    for (int y = 0; y < shot.height() && !red; ++y)
        for (int x = 0; x < shot.width() && !red; ++x)
            red = shot.pixelColor(x, y).red() > 150 && shot.pixelColor(x, y).green() < 80;
    EXPECT_TRUE(red);
    // The far corner lies away from the text and shows that the background is filled with the
    // button colour.
    EXPECT_EQ(shot.pixelColor(shot.width() - 1, shot.height() - 1), caption.palette().color(QPalette::Button));
}

// The panel is its own scroll window, and its content height is a plain member so that a test can
// change it while running.
class ScrollPanel : public QWidget, public QNScrollHelper {
public:
    int GetLineStep() override { return 30; }
    int GetContentHeight() override { return content; }
    QWidget* GetScrollWnd() override { return this; }
    int content = 300;
};

TEST(ScrollHelper, PageAndPositionFollowTheContent)
{
    ScrollPanel panel;
    QScrollBar bar(Qt::Vertical);
    panel.AttachScrollBar(&bar);
    panel.resize(100, 200);
    panel.UpdateScrollInfo();
    EXPECT_FALSE(panel.ContentFits());
    EXPECT_EQ(panel.PageSize(), 200);
    // The range ends where the last page begins: 300 of content less a page of 200 leaves 100.
    EXPECT_EQ(bar.maximum(), 100);

    panel.OnVScroll(QNScrollHelper::PageDown);
    EXPECT_EQ(panel.ScrollPosition(), 30);  // a page moves by the line step
    // A thumb position past the end is held at 100, and the attached bar is moved along with it.
    panel.OnVScroll(QNScrollHelper::ThumbTrack, 500);
    EXPECT_EQ(panel.ScrollPosition(), 100);
    EXPECT_EQ(bar.value(), 100);
    panel.OnVScroll(QNScrollHelper::LineUp);
    EXPECT_EQ(panel.ScrollPosition(), 70);
    // This goes the other way: the bar is operated and the panel follows, by 30 from 70 to 40.
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(panel.ScrollPosition(), 40);
    EXPECT_EQ(bar.value(), 40);

    // The lines per notch are a desktop setting, so the expected value is worked out from it. With
    // 3 lines, 40 + 90 would be 130 and is held at 100.
    const int lines = QApplication::wheelScrollLines();
    panel.OnMouseWheel(-120);
    EXPECT_EQ(panel.ScrollPosition(), std::min(100, 40 + 30 * lines));

    // A touchpad's small deltas add up to the same lines as one notch.
    panel.OnVScroll(QNScrollHelper::ThumbTrack, 0);
    // Eight deltas of -15 make -120, one full notch. Rounding each one by itself could lose the
    // movement.
    for (int i = 0; i < 8; ++i)
        panel.OnMouseWheel(-15);
    EXPECT_EQ(panel.ScrollPosition(), std::min(100, 30 * lines));

    // The panel is now taller than its content, so the old position would leave a gap; it has to
    // return to 0.
    panel.resize(100, 400);
    panel.UpdateScrollInfo();
    EXPECT_TRUE(panel.ContentFits());
    EXPECT_EQ(panel.ScrollPosition(), 0);
    EXPECT_EQ(bar.maximum(), 0);
    panel.content = 0;
    EXPECT_TRUE(panel.OnMouseWheel(-120));
}

TEST(MemDC, DrawingReachesTheTargetWhenTheObjectGoes)
{
    QImage target(40, 30, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        QPainter painter(&target);
        // Declared after the painter, the buffer is destroyed before it, so the painter is still
        // active when the drawing is copied over.
        QNMemDC dc(&painter, QRect(10, 10, 20, 10));
        EXPECT_TRUE(dc.IsOffScreen());
        dc->fillRect(QRect(10, 10, 5, 5), Qt::blue);  // the target's coordinates
        // Until then the target stays white, because the blue square exists only in the buffer.
        EXPECT_EQ(target.pixelColor(11, 11), QColor(Qt::white));
    }
    EXPECT_EQ(target.pixelColor(11, 11), QColor(Qt::blue));
    // This pixel lies outside the rectangle given to the buffer and must not be touched.
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::white));
}

class SplashTest : public ShellFixture {};

TEST_F(SplashTest, KeyPressClosesTheSplashAndIsNotPassedOn)
{
    // The splash picture is named by a Qt resource path, so the resources are set up before it is
    // asked for.
    QNApplication::InitResources();
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    EXPECT_FALSE(QNSplashWnd::ShowSplash(&owner, ":/qncatalogue/splash.png"));  // not enabled
    QNSplashWnd::SetEnabled(true);
    ASSERT_TRUE(QNSplashWnd::ShowSplash(&owner, ":/qncatalogue/splash.png"));
    EXPECT_FALSE(QNSplashWnd::ShowSplash(&owner, ":/qncatalogue/splash.png"));  // one at a time
    ASSERT_NE(QNSplashWnd::Current(), nullptr);
    const QPoint offCentre = QNSplashWnd::Current()->geometry().center() - owner.frameGeometry().center();
    // Halving odd sizes may shift the centre a little, so a distance of 2 pixels is allowed.
    EXPECT_LE(offCentre.manhattanLength(), 2);

    // The key goes to a different window, which shows that the splash notices keys across the
    // application. The first one closes it and is swallowed, the second arrives as usual.
    class KeyCounter : public QWidget {
    public:
        int keys = 0;
        void keyPressEvent(QKeyEvent*) override { ++keys; }
    } typing;
    typing.show();
    QTest::keyClick(&typing, Qt::Key_A);
    EXPECT_EQ(QNSplashWnd::Current(), nullptr);
    EXPECT_EQ(typing.keys, 0);
    QTest::keyClick(&typing, Qt::Key_A);
    EXPECT_EQ(typing.keys, 1);
}

TEST_F(SplashTest, SplashClosesItselfAfterTwoSeconds)
{
    QNApplication::InitResources();
    QNSplashWnd::SetEnabled(true);
    ASSERT_TRUE(QNSplashWnd::ShowSplash(nullptr, ":/qncatalogue/splash.png"));
    // The wait runs the event loop, without which the splash's timer could not fire, and ends as
    // soon as the splash is gone; 5000 ms is merely the limit.
    EXPECT_TRUE(QTest::qWaitFor([] { return QNSplashWnd::Current() == nullptr; }, 5000));
}

// The splash is the active window for the first two seconds, and it deletes its children
// with itself: the progress window of an import started meanwhile, and the error box of a
// failing handler, belong to the main window (or to none) instead.
class SplashOwnershipTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        QNApplication::InitResources();
        mainWindow.resize(800, 600);
        mainWindow.show();
        QNMainWindow::Set(&mainWindow);
        QNSplashWnd::SetEnabled(true);
        ASSERT_TRUE(QNSplashWnd::ShowSplash(&mainWindow, ":/qncatalogue/splash.png"));
        splash = QNSplashWnd::Current();
        // The tests mean something only while the splash really is the active window, because that
        // is the parent a careless choice would pick. A failed ASSERT here keeps the test body
        // from running.
        splash->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(splash));
        ASSERT_EQ(QApplication::activeWindow(), splash.data());
    }

    void TearDown() override
    {
        // The fixture's members are destroyed after TearDown, so the registered pointer is cleared
        // first; otherwise it would outlive the window it points to.
        QNMainWindow::Set(nullptr);
        ShellFixture::TearDown();
    }

    QWidget mainWindow;
    // The splash can go away by itself after two seconds. The guarded pointer then turns null, and
    // deleting it in a test does no harm.
    QPointer<QNSplashWnd> splash;
};

TEST_F(SplashOwnershipTest, AProgressWindowOutlivesTheSplash)
{
    // Given no parent, the progress window takes the registered main window and not the active
    // splash.
    QPointer<QNProgressWnd> progress = new QNProgressWnd(nullptr, "Importing");
    EXPECT_EQ(progress->parentWidget(), &mainWindow);
    progress->BeginModal("Importing");
    EXPECT_FALSE(mainWindow.isEnabled());

    // Without a mainWindow window the progress window stands alone.
    QNMainWindow::Set(nullptr);
    QPointer<QNProgressWnd> alone = new QNProgressWnd(nullptr, "Exporting");
    EXPECT_EQ(alone->parentWidget(), nullptr);

    // Were either progress window a child of the splash, it would be deleted along with it and its
    // guarded pointer would turn null.
    delete splash.data();
    ASSERT_FALSE(progress.isNull());
    ASSERT_FALSE(alone.isNull());
    progress->SetRange(0, 2, 1);
    progress->Step();
    EXPECT_EQ(progress->GetPercent(), 50);
    // The main window is no longer registered at this point, yet it must be enabled again: the
    // progress window has to release the owner it locked, not whichever window is registered now.
    delete progress.data();
    delete alone.data();
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(SplashOwnershipTest, TheErrorBoxOfAFailingHandlerBelongsToTheMainWindow)
{
    class Throwing : public QObject {
    public:
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::User)
                throw QNCoreException(37, "ui/Test", 1, "failure");
            return QObject::event(e);
        }
    };
    // The parents are compared as addresses: the main window while it is registered, then null,
    // though the splash has not been closed in between.
    std::vector<QWidget*> parents;
    QNPrompt::ScopedHandler h([&](const QNPrompt::Request& r) {
        parents.push_back(r.parent);
        return QMessageBox::Ok;
    });
    Throwing target;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&target, &event);
    QNMainWindow::Set(nullptr);
    QCoreApplication::sendEvent(&target, &event);
    ASSERT_EQ(parents.size(), 2u);
    EXPECT_EQ(parents[0], &mainWindow);
    EXPECT_EQ(parents[1], nullptr);
}

class DetailsTest : public ShellFixture {};

TEST_F(DetailsTest, ShowsNumberSizeFormatAndCreationDateAndTime)
{
    // The file measures 300 x 200 while the record says 3000 x 2000, so the checks can tell that
    // the label follows the record and the picture follows the file.
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    const QString path = QString::fromStdString(File("image7.png").string());
    ASSERT_TRUE(picture.save(path));

    QN::ImageRecord record;
    record.SetImageId(7);
    record.SetWidth(3000);
    record.SetHeight(2000);
    record.SetFormat(XercesDataElementManager::Instance().OptionByValue("MetadataTechnicalFormat", "image/png"));
    // The hour, minute and second are unknown, so the time label has to stay empty instead of
    // showing a made-up midnight.
    record.SetCreationDateTime(DateTime(2021, 3, 4, DateTime::Unknown, DateTime::Unknown, DateTime::Unknown));

    QNImageDetailsDialog dialog(nullptr, record, path);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Image #7");
    EXPECT_EQ(ControlId::Find<QGroupBox>(&dialog, QNImageDetailsDialog::NumberId)->title().toStdString(), "Image #7");
    EXPECT_EQ(ControlId::Find<QLabel>(&dialog, QNImageDetailsDialog::DimensionsId)->text().toStdString(), "3000 x 2000");
    EXPECT_EQ(ControlId::Find<QLabel>(&dialog, QNImageDetailsDialog::FormatId)->text().toStdString(), "png");
    // The expected date comes from the record itself, which keeps the test free of any particular
    // date format.
    EXPECT_EQ(ControlId::Find<QLabel>(&dialog, QNImageDetailsDialog::CreationDateId)->text().toStdString(),
              record.GetCreationDateTime().GetDateText());
    EXPECT_EQ(ControlId::Find<QLabel>(&dialog, QNImageDetailsDialog::CreationTimeId)->text().toStdString(), "");
    // Read on a worker while the dialog is up.
    QTRY_VERIFY(!dialog.IsLoading());
    EXPECT_EQ(dialog.GetPicture().size(), QSize(300, 200));
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());

    // A picture that cannot be read leaves the frame empty; the texts are still there.
    QNImageDetailsDialog missing(nullptr, record, QString::fromStdString(File("none.png").string()));
    QTRY_VERIFY(!missing.IsLoading());
    // A failed read also has to end the loading state, or the wait above would time out.
    EXPECT_TRUE(missing.GetPicture().isNull());
    EXPECT_EQ(ControlId::Find<QLabel>(&missing, QNImageDetailsDialog::DimensionsId)->text().toStdString(), "3000 x 2000");
}

class MainFrameTest : public ShellFixture {};

TEST_F(MainFrameTest, PlacementIsStoredOnlyOnceSavingIsOn)
{
    QNMainFrame frame;
    EXPECT_EQ(frame.windowTitle().toStdString(), XercesLabelFile::Instance().GetLabel("UITitleSprig") + " 2.0");
    // The shipped place, brought inside the (smaller) test screen.
    EXPECT_EQ(frame.geometry(), QNScreenPlacement::Fit(QRect(80, 60, 1200, 800)));
    EXPECT_TRUE(QNScreenPlacement::AvailableArea(frame.geometry()).contains(frame.geometry()));
    EXPECT_EQ(frame.minimumSize(), QSize(730, 520));
    frame.show();
    // Saving is still off, so this move must leave the stored left edge at the shipped 80.
    frame.setGeometry(100, 100, 900, 700);
    EXPECT_EQ(XercesConfigurationFile::Instance().GetRect("MainWindowPosition").GetX1(), 80);

    frame.SetSavePlacement(true);
    frame.setGeometry(110, 120, 1000, 700);
    const Rectangle r = XercesConfigurationFile::Instance().GetRect("MainWindowPosition");
    EXPECT_EQ(r.GetX1(), 110);
    EXPECT_EQ(r.GetY1(), 120);
    // The stored right and bottom edges are position plus size: 110 + 1000 = 1110 and 120 + 700 =
    // 820. QRect::right() would give one less.
    EXPECT_EQ(r.GetX2(), 1110);
    EXPECT_EQ(r.GetY2(), 820);
    EXPECT_FALSE(XercesConfigurationFile::Instance().GetBool("MainWindowMaximized"));

    // Maximizing changes the flag but not the stored rectangle, so the normal place is still known
    // when the window is restored. The short wait lets the state change be delivered.
    frame.showMaximized();
    QTest::qWait(10);
    EXPECT_TRUE(XercesConfigurationFile::Instance().GetBool("MainWindowMaximized"));
    EXPECT_EQ(XercesConfigurationFile::Instance().GetRect("MainWindowPosition").GetX1(), 110);
}

TEST_F(MainFrameTest, FrameInterfaceBasics)
{
    QNMainFrame frame;
    QNFrameInterface& f = frame;
    EXPECT_EQ(f.CurrentMode(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.CurrentMode(), 1);  // the first switch runs from the event loop
    // A mode change is put off until events are processed, so code that reads the mode right after
    // SetMode still sees the old one.
    f.SetMode(5);
    EXPECT_EQ(f.CurrentMode(), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.CurrentMode(), 5);

    EXPECT_TRUE(f.ToolTipText(999999).isEmpty());
    f.SetStatusText("Ready");
    EXPECT_EQ(f.StatusText().toStdString(), "Ready");
    ASSERT_NE(f.GetToolbar(), nullptr);
    EXPECT_EQ(f.GetToolbar()->objectName().toStdString(), "id59392");
    // A toolbar in a hidden frame is never visible, so the frame is shown first; otherwise the
    // check after ShowToolbar(0) would prove nothing.
    frame.show();
    EXPECT_EQ(f.ShowToolbar(0), f.GetToolbar());
    EXPECT_FALSE(f.GetToolbar()->isVisible());
}

TEST_F(MainFrameTest, ProductUpdateAddressComesFromTheConfiguration)
{
    QNMainFrame frame;
    XercesConfigurationFile::Instance().SetString("ProductUpdateURL", "https://updates.example.net/qn");
    ASSERT_TRUE(frame.ShowProductUpdates());
    ASSERT_EQ(urls.size(), 1u);
    // The page and its query are appended to the configured base address.
    EXPECT_EQ(urls[0].toString().toStdString(),
              "https://updates.example.net/qn/update.php?edition=sprig&version=20");

    XercesConfigurationFile::Instance().SetString("ProductUpdateURL", "");
    EXPECT_FALSE(frame.ShowProductUpdates());
    XercesConfigurationFile::Instance().SetString("ProductUpdateURL", "not an address");
    EXPECT_FALSE(frame.ShowProductUpdates());
    // An empty or malformed address opens nothing, so the count stays at the one address from the
    // successful call.
    EXPECT_EQ(urls.size(), 1u);
}

} // namespace

TEST(WheelAccumulator, KeepsTheRemainderAndDropsItOnATurn)
{
    struct Step {
        int delta, lines;
    };
    // Three lines a notch.
    const Step steps[] = {{-40, -1}, {-39, 0}, {-1, -1}, {-20, 0}, {20, 0}, {20, 1}, {-120, -3}, {0, 0}};
    // At 120 units a notch and three lines, a line takes 40 units. So -39 gives nothing and the
    // next -1 completes a line. After -20, the turn to +20 drops the rest and starts from 20, and
    // another 20 makes one line up; with the old rest kept, it would have given none.
    WheelAccumulator wheel;
    int i = 0;
    for (const Step& s : steps)
        EXPECT_EQ(wheel.Take(s.delta, 3), s.lines) << "step " << i++;
    // With zero lines a notch there is no line size to divide by, and a whole notch gives 0.
    EXPECT_EQ(wheel.Take(120, 0), 0);
}
