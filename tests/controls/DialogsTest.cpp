// The compression and quality dialog and the about dialog.

#include "ControlsFixture.h"

#include "controls/ControlId.h"
#include "settings/QNAboutDialog.h"
#include "settings/QNCompressionQualityDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

using QNControlsTest::ControlsFixture;

namespace {

// The tests build each dialog directly, find its controls by number and press its buttons from
// code. The compression dialog is never shown: its sliders hold values brought into range, and its
// getters change only on OK. The about dialog is run modally where the order of closing and
// opening the web page matters. The fixture records that page instead of opening it, and its label
// store supplies the expected texts.
class DialogsTest : public ControlsFixture {};

// A missing control is reported and counts as disabled. The check is an EXPECT because a fatal
// ASSERT cannot be used in a function that returns a value.
bool Enabled(QWidget* dialog, int id)
{
    QWidget* w = ControlId::Find<QWidget>(dialog, id);
    EXPECT_NE(w, nullptr) << id;
    return w && w->isEnabled();
}

// A missing button ends only this helper, so the calling test runs on and its later checks fail as
// well.
void Press(QDialog& dialog, int id)
{
    auto* button = ControlId::Find<QPushButton>(&dialog, id);
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

} // namespace

// Quality is held in 1 to 10 and compression in 1 to 9, whether or not the slider may be moved: 11
// becomes 10, 12 becomes 9 and 0 becomes 1.
TEST_F(DialogsTest, CompressionDialogClampsAndReturnsTheSliders)
{
    const struct {
        int quality, compression;
        bool compressionAdjustable, qualityAdjustable;
        int shownQuality, shownCompression;
    } cases[] = {
        {0, 5, true, true, 1, 5},      // quality 0 shows and returns 1
        {7, 12, false, true, 7, 9},    // compression 12, not adjustable: 9
        {11, 0, true, false, 10, 1},
        {4, 6, false, false, 4, 6},    // both fixed: OK still returns both
    };
    for (const auto& c : cases) {
        QNCompressionQualityDialog dialog(c.quality, c.compression, c.compressionAdjustable,
                                          c.qualityAdjustable);
        EXPECT_EQ(dialog.QualitySlider()->value(), c.shownQuality);
        EXPECT_EQ(dialog.CompressionSlider()->value(), c.shownCompression);
        EXPECT_EQ(dialog.QualitySlider()->minimum(), 1);
        EXPECT_EQ(dialog.QualitySlider()->maximum(), 10);
        EXPECT_EQ(dialog.CompressionSlider()->maximum(), 9);
        // The four controls of a group are switched together, each group by its own flag.
        for (int id : {20060, 20061, 20062, 20063})
            EXPECT_EQ(Enabled(&dialog, id), c.qualityAdjustable) << id;
        for (int id : {20066, 20067, 20068, 20069})
            EXPECT_EQ(Enabled(&dialog, id), c.compressionAdjustable) << id;
        // Before OK the getters give the given values.
        EXPECT_EQ(dialog.Quality(), c.quality);
        Press(dialog, QNCompressionQualityDialog::OkId);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // OK takes over what the sliders show, so a given quality of 0 comes back as 1 even if
        // nobody moved the slider.
        EXPECT_EQ(dialog.Quality(), c.shownQuality);
        EXPECT_EQ(dialog.Compression(), c.shownCompression);
    }
}

TEST_F(DialogsTest, CompressionDialogCancelKeepsTheGivenValues)
{
    // Both values are out of range on purpose: Cancel must return 0 and 12 as given, neither
    // clamped to 1 and 9 nor taken from the moved sliders.
    QNCompressionQualityDialog dialog(0, 12, true, true);
    dialog.QualitySlider()->setValue(8);
    dialog.CompressionSlider()->setValue(3);
    Press(dialog, QNCompressionQualityDialog::CancelId);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.Quality(), 0);
    EXPECT_EQ(dialog.Compression(), 12);

    QNCompressionQualityDialog moved(5, 5, true, true);
    moved.QualitySlider()->setValue(8);
    moved.CompressionSlider()->setValue(3);
    Press(moved, QNCompressionQualityDialog::OkId);
    EXPECT_EQ(moved.Quality(), 8);
    EXPECT_EQ(moved.Compression(), 3);
    EXPECT_EQ(moved.windowTitle().toStdString(), Label("UIDialogCompressionQualityCaption"));
    auto* worst = ControlId::Find<QLabel>(&moved, 20062);
    ASSERT_NE(worst, nullptr);
    EXPECT_EQ(worst->text().toStdString(), Label("UIDialogQualityWorst"));
}

TEST_F(DialogsTest, AboutShowsTheProductLineTwice)
{
    QNAboutDialog about;
    // The version is not part of the label; it is appended to the translated title.
    const QString line = QString::fromStdString(Label("UITitleSprig")) + " 2.0";
    EXPECT_EQ(QNAboutDialog::ProductLine(), line);
    auto* name = ControlId::Find<QLabel>(&about, QNAboutDialog::ProductNameId);
    auto* list = ControlId::Find<QListWidget>(&about, QNAboutDialog::InstalledListId);
    ASSERT_NE(name, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(name->text(), line);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), line);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_EQ(about.windowTitle().toStdString(), Label("UIDialogAbout"));
    auto* warning = ControlId::Find<QLabel>(&about, QNAboutDialog::WarningId);
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->text().toStdString(), Label("UIDialogCopyrightWarning"));
}

TEST_F(DialogsTest, ProductUpdatesOpensThePageAfterTheDialogClosed)
{
    QNAboutDialog about;
    // Starts as true so that the later check fails if the page is never opened.
    bool visibleWhenOpened = true;
    onUrl = [&] { visibleWhenOpened = about.isVisible(); };
    int result = -1;
    // exec blocks until the dialog closes, so the click is queued beforehand and runs inside the
    // dialog's own event loop.
    QTimer::singleShot(0, &about, [&] {
        Press(about, QNAboutDialog::ProductUpdatesId);
        EXPECT_TRUE(urls.empty());  // not while the dialog is still up
    });
    result = about.exec();
    EXPECT_EQ(result, QDialog::Accepted);
    // The request is still queued after exec returns; the next round of events delivers it, when
    // the dialog is already hidden.
    EXPECT_TRUE(urls.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_FALSE(visibleWhenOpened);
    // The address carries the version without its dot, 20 for the 2.0 of the product line.
    EXPECT_EQ(urls[0].toString().toStdString(),
              "https://qncatalogue.example.org/updates/update.php?edition=sprig&version=20");

    // OK alone opens nothing.
    QNAboutDialog again;
    QTimer::singleShot(0, &again, [&] { Press(again, QNAboutDialog::OkId); });
    EXPECT_EQ(again.exec(), QDialog::Accepted);
    QCoreApplication::processEvents();
    EXPECT_EQ(urls.size(), 1u);
}

TEST_F(DialogsTest, AMissingLabelShowsItsKey)
{
    // The label file of the profile without the about dialog's caption.
    const std::string text = QNTest::ReadFile("QNUIStrings.xml");
    // The closing quote keeps a longer key that starts the same way from matching.
    const std::string line = "<Label Key=\"UIDialogAbout\"";
    const std::size_t at = text.find(line);
    ASSERT_NE(at, std::string::npos);
    const std::size_t end = text.find('\n', at);
    // Cuts from the label to the end of its line, which needs the entry to stand on one line. The
    // working folder is the test's temporary profile, so the shipped file stays as it is.
    QNTest::WriteFile("QNUIStrings.xml", text.substr(0, at) + text.substr(end + 1));
    // The labels are held in a shared instance; without the reset the dialog could still find the
    // caption loaded before the cut.
    XercesLabelFile::ResetInstance();

    QNAboutDialog about;
    EXPECT_EQ(about.windowTitle(), "UIDialogAbout");
}
