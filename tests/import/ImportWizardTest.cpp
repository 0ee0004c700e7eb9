// The import wizard offscreen: its pages, buttons and lists, the overspill controls, folder
// scans, dropped files, Finish with files and with the scanner; the name dialog.

#include "import/ImportFixture.h"
#include "import/SaneTestSupport.h"

#include "acquire/QNScannerDialog.h"
#include "acquire/QNTwainSource.h"
#include "acquire/SaneAccess.h"
#include "controls/ControlId.h"
#include "system/QNFolderChooser.h"
#include "import/ImportDuplicateChoice.h"
#include "import/QNImportFilesPage.h"
#include "import/QNImportSourcePage.h"
#include "import/QNImportWizard.h"
#include "import/QNNameDialog.h"
#include "system/QNOpenFilesChooser.h"
#include "imaging/RasterImage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

using namespace QNImportTest;
namespace fs = std::filesystem;

namespace {

// Drives a QNImportWizard through its own buttons, lists and fields, then checks what it leaves in
// the catalogue, the tray, the settings and the prompts. A test calls Open first, because the
// other helpers dereference the wizard, and usually goes on to the files page with GoToFiles.
// File, folder and scanner choosers are replaced by handlers that answer at once. The last source
// and the last scan settings outlive a single wizard, so they are put back to their defaults
// around the tests.
class ImportWizard : public ImportFixture {
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        QNImportWizard::ResetLastSource();
    }
    void TearDown() override
    {
        // The wizard goes first, while everything the base fixture set up is still there for its
        // widgets to use.
        wizard.reset();
        QNImportWizard::ResetLastSource();
        // LastScanSettings returns a reference to the remembered settings, so this assignment
        // clears the device and options that a scanner run left for the next wizard.
        QNImportSourcePage::LastScanSettings() = QNScanSettings();
        ImportFixture::TearDown();
    }

    // Replaces any earlier wizard. The new one is built before the assignment destroys the old
    // one, so whatever it should take over must already be remembered by then. Page and control
    // pointers taken from the old wizard are dead afterwards.
    QNImportWizard& Open()
    {
        wizard = std::make_unique<QNImportWizard>();
        wizard->show();
        QCoreApplication::processEvents();
        return *wizard;
    }

    // isVisible holds only when the ancestors are shown too, so this has a meaning only after Open
    // has called show.
    bool Shown(QWizard::WizardButton which) const { return wizard->button(which)->isVisible(); }
    bool Enabled(QWizard::WizardButton which) const { return wizard->button(which)->isEnabled(); }

    // Searches the whole wizard, not just the current page, and gives null when no control has the
    // id.
    template <class T> T* Control(int id) const { return ControlId::Find<T>(wizard.get(), id); }

    // Goes through the Next button as a user would. A wrong page is reported but does not stop the
    // test, and click has no effect on a disabled button.
    QNImportFilesPage& GoToFiles()
    {
        wizard->button(QWizard::NextButton)->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(wizard->currentId(), QNImportWizard::FilesPageId);
        return *wizard->GetFilesPage();
    }

    QStringList Lines() const { return wizard->GetFilesPage()->Files(); }

    std::unique_ptr<QNImportWizard> wizard;
};

} // namespace

TEST_F(ImportWizard, TheSourcePageOffersNextForFilesAndFinishForTheScanner)
{
    Open();
    EXPECT_EQ(wizard->currentId(), QNImportWizard::SourcePageId);
    EXPECT_EQ(wizard->windowTitle().toStdString(), "Import pictures");
    EXPECT_TRUE(Control<QRadioButton>(QNImportSourcePage::FilesRadioId)->isChecked());
    EXPECT_TRUE(Shown(QWizard::NextButton));
    EXPECT_FALSE(Shown(QWizard::FinishButton));
    // Entering names applies to scanned pages only, so the box is disabled as long as picture
    // files are the source.
    EXPECT_FALSE(Control<QCheckBox>(QNImportSourcePage::EnterNamesId)->isEnabled());
    for (int id : {QNImportWizard::BackId, QNImportWizard::NextId, QNImportWizard::FinishId,
                   QNImportWizard::CancelId, QNImportWizard::HelpId})
        EXPECT_NE(Control<QAbstractButton>(id), nullptr) << id;
    // text() would also return a mnemonic ampersand, so the label must be exactly this.
    EXPECT_EQ(Control<QAbstractButton>(QNImportWizard::NextId)->text().toStdString(), "Next >");

    // click sends the same signals as a user's click, and the wizard must swap Next for Finish at
    // once, without leaving the page.
    Control<QRadioButton>(QNImportSourcePage::TwainRadioId)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(wizard->GetSource(), 1);
    EXPECT_FALSE(Shown(QWizard::NextButton));
    EXPECT_TRUE(Shown(QWizard::FinishButton));
    EXPECT_TRUE(Control<QCheckBox>(QNImportSourcePage::EnterNamesId)->isEnabled());

    // A second wizard of this run opens on the scanner; after a restart on picture files.
    Open();
    EXPECT_TRUE(Control<QRadioButton>(QNImportSourcePage::TwainRadioId)->isChecked());
    EXPECT_TRUE(Shown(QWizard::FinishButton));
    // Forgetting the source in the same process takes the place of a restart.
    QNImportWizard::ResetLastSource();
    Open();
    EXPECT_TRUE(Control<QRadioButton>(QNImportSourcePage::FilesRadioId)->isChecked());
}

TEST_F(ImportWizard, TheFilesListTakesImportableFilesOnceAndFinishNeedsALine)
{
    Open();
    QNImportFilesPage& page = GoToFiles();
    EXPECT_TRUE(Shown(QWizard::FinishButton));
    // An empty list has nothing to import, so Finish is shown but disabled.
    EXPECT_FALSE(Enabled(QWizard::FinishButton));
    // The overspill controls belong to advanced mode, which this test does not turn on.
    EXPECT_FALSE(Control<QCheckBox>(QNImportFilesPage::OverspillId)->isVisible());
    EXPECT_FALSE(Control<QLineEdit>(QNImportFilesPage::VolumeId)->isVisible());

    // Four calls leave two lines: the second a.jpg is a duplicate, notes.txt has no importable
    // extension, and ZIP counts whatever its case. The test creates none of these files, so the
    // list goes by the name alone.
    page.AddFile("/p/a.jpg");
    page.AddFile("/p/a.jpg");
    page.AddFile("/p/notes.txt");
    page.AddFile("/p/holiday.ZIP");
    EXPECT_EQ(Lines(), (QStringList{"/p/a.jpg", "/p/holiday.ZIP"}));
    EXPECT_TRUE(Enabled(QWizard::FinishButton));

    page.ClearList();
    EXPECT_FALSE(Enabled(QWizard::FinishButton));
    for (const char* name : {"1.jpg", "2.png", "3.bmp", "4.tif", "5.jpeg", "6.wmf"})
        page.AddFile(QStringLiteral("/p/") + name);
    auto* list = Control<QListWidget>(QNImportFilesPage::ListId);
    // Rows 1 and 4 are 2.png and 5.jpeg. Once row 1 is gone, 5.jpeg moves up to row 3 and row 4 is
    // 6.wmf, so a removal that works with the old row numbers from the top would take the wrong
    // file.
    list->item(1)->setSelected(true);
    list->item(4)->setSelected(true);
    Control<QAbstractButton>(QNImportFilesPage::RemoveId)->click();
    EXPECT_EQ(Lines(), (QStringList{"/p/1.jpg", "/p/3.bmp", "/p/4.tif", "/p/6.wmf"}));
    list->clearSelection();
    list->item(0)->setSelected(true);
    // The Delete key must do the same as the Remove button; row 0 is now 1.jpg.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(Lines(), (QStringList{"/p/3.bmp", "/p/4.tif", "/p/6.wmf"}));

    // Back keeps the list.
    wizard->button(QWizard::BackButton)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(wizard->currentId(), QNImportWizard::SourcePageId);
    GoToFiles();
    // Six lines less two by the button and one by the key.
    EXPECT_EQ(Lines().size(), 3);
    EXPECT_TRUE(Enabled(QWizard::FinishButton));
}

TEST_F(ImportWizard, AddFilesOffersPicturesAndArchivesAndRemembersTheFolder)
{
    Open();
    GoToFiles();
    std::vector<QString> folders;
    QString filter;
    // Answers in place of the file dialog and records the folder and filter it was offered. Both
    // clicks get the same two files.
    QNOpenFilesChooser::ScopedHandler answer([&](QWidget*, const QString&, const QString& folder, const QString& f) {
        folders.push_back(folder);
        filter = f;
        return QStringList{QString::fromStdString(File("in/x.jpg").string()),
                           QString::fromStdString(File("in/y.zip").string())};
    });
    Control<QAbstractButton>(QNImportFilesPage::AddFilesId)->click();
    Control<QAbstractButton>(QNImportFilesPage::AddFilesId)->click();
    // Stops here if a click did not reach the chooser, since both entries are read below.
    ASSERT_EQ(folders.size(), 2u);
    // Nothing used yet: the pictures folder or home, never the profile.
    EXPECT_EQ(folders[0], QNOpenFilesChooser::StartFolder(QString()));
    // The second click starts in the folder of the first click's files, which is also what the
    // settings now hold.
    EXPECT_EQ(fs::path(folders[1].toStdString()), File("in"));
    EXPECT_EQ(fs::path(Configuration().GetString("ImportPath")), File("in"));
    // Two clicks returned four paths, but the repeated ones are not listed again.
    EXPECT_EQ(Lines().size(), 2);
    // The filter is a chain of label and pattern pairs divided by bars and closed by a double bar.
    // The first pair joins the patterns of all the others, so a new format has to appear there
    // twice as well as in a pair of its own.
    EXPECT_EQ(filter.toStdString(),
              "All pictures (*.jpg;*.jpeg;*.jpe;*.jfif;*.png;*.bmp;*.tif;*.tiff;*.wmf;*.heic;*.heif;*.hif;*.avif;*.webp;*.jxl;*.gif;"
              "*.cr2;*.cr3;*.nef;*.nrw;*.arw;*.srf;*.sr2;*.dng;*.orf;*.rw2;*.raf;*.pef;*.zip)|"
              "*.jpg;*.jpeg;*.jpe;*.jfif;*.png;*.bmp;*.tif;*.tiff;*.wmf;*.heic;*.heif;*.hif;*.avif;*.webp;*.jxl;*.gif;"
              "*.cr2;*.cr3;*.nef;*.nrw;*.arw;*.srf;*.sr2;*.dng;*.orf;*.rw2;*.raf;*.pef;*.zip|"
              "JPEG image (*.jpg;*.jpeg;*.jpe;*.jfif)|*.jpg;*.jpeg;*.jpe;*.jfif|PNG image (*.png)|*.png|"
              "Windows bitmap (*.bmp)|*.bmp|TIFF image (*.tif;*.tiff)|*.tif;*.tiff|"
              "Windows metafile (*.wmf)|*.wmf|HEIC/HEIF image (*.heic;*.heif;*.hif)|*.heic;*.heif;*.hif|"
              "AVIF image (*.avif)|*.avif|WebP image (*.webp)|*.webp|JPEG XL image (*.jxl)|*.jxl|"
              "GIF image (*.gif)|*.gif|Canon RAW (CR2) (*.cr2)|*.cr2|Canon RAW (CR3) (*.cr3)|*.cr3|"
              "Nikon RAW (NEF) (*.nef;*.nrw)|*.nef;*.nrw|Sony RAW (ARW) (*.arw;*.srf;*.sr2)|*.arw;*.srf;*.sr2|"
              "Digital negative (DNG) (*.dng)|*.dng|Olympus RAW (ORF) (*.orf)|*.orf|"
              "Panasonic RAW (RW2) (*.rw2)|*.rw2|Fujifilm RAW (RAF) (*.raf)|*.raf|Pentax RAW (PEF) (*.pef)|*.pef|"
              "Zip archives (*.zip)|*.zip||");
    // Qt wants one entry per type with the patterns in parentheses, divided by spaces, and two
    // semicolons between entries. The separate pattern halves and the closing bars disappear.
    EXPECT_EQ(QNOpenFilesChooser::ToQtFilter("A (*.a;*.b)|*.a;*.b|B (*.c)|*.c||").toStdString(),
              "A (*.a *.b);;B (*.c)");
}

TEST_F(ImportWizard, AFolderIsScannedAtAllLevelsWithoutFollowingLinkLoops)
{
    fs::create_directories(File("tree/sub/deeper"));
    for (const char* name : {"tree/a.jpg", "tree/readme.txt", "tree/sub/b.png", "tree/sub/deeper/c.BMP",
                             "tree/sub/deeper/archive.zip"})
        QNTest::WriteFile(File(name), "x");
    // This link leads back to an ancestor, so a scan that followed it would go round again and
    // again.
    fs::create_directory_symlink(File("tree"), File("tree/sub/deeper/loop"));
    // This one makes no loop, but following it would list b.png a second time as tree/zlink/b.png.
    fs::create_directory_symlink(File("tree/sub"), File("tree/zlink"));
    const fs::path cwd = fs::current_path();

    Open();
    GoToFiles();
    QNFolderChooser::ScopedHandler answer([&](QWidget*, const QString&) {
        return QString::fromStdString(File("tree").string());
    });
    Control<QAbstractButton>(QNImportFilesPage::AddDirectoryId)->click();
    // The working directory belongs to the whole process, so the scan must leave it as it was.
    EXPECT_EQ(fs::current_path(), cwd);
    QStringList expected;
    for (const char* name : {"tree/a.jpg", "tree/sub/b.png", "tree/sub/deeper/archive.zip", "tree/sub/deeper/c.BMP"})
        expected.push_back(QString::fromStdString(File(name).string()));
    // Directory entries come in no fixed order, so both lists are sorted before they are compared.
    QStringList lines = Lines();
    lines.sort();
    expected.sort();
    EXPECT_EQ(lines, expected);
}

TEST_F(ImportWizard, DroppedFilesAreAddedAndDroppedFoldersAreNot)
{
    fs::create_directories(File("drop/folder"));
    // Without a picture inside, a folder that was wrongly scanned would go unnoticed.
    QNTest::WriteFile(File("drop/folder/inside.jpg"), "x");
    Open();
    GoToFiles();
    auto* list = Control<QListWidget>(QNImportFilesPage::ListId);
    // The events below keep only a pointer to this data, so it has to outlive them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(File("drop/p.png").string())),
                  QUrl::fromLocalFile(QString::fromStdString(File("drop/folder").string())),
                  QUrl::fromLocalFile(QString::fromStdString(File("drop/t.txt").string()))});
    // The page's handler of the list's drops, as the drag and drop machinery calls it.
    EXPECT_TRUE(list->viewport()->acceptDrops());
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Drops on a scroll area arrive at its viewport, which is why that is the watched object.
    // Returning true means the page has handled the event and the list's own handling does not
    // run.
    EXPECT_TRUE(wizard->GetFilesPage()->eventFilter(list->viewport(), &enter));
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(wizard->GetFilesPage()->eventFilter(list->viewport(), &drop));
    EXPECT_EQ(Lines(), QStringList{QString::fromStdString(File("drop/p.png").string())});
}

TEST_F(ImportWizard, FinishImportsTheListAndClosesTheWizard)
{
    const std::string a = Picture("a.jpg", 40, 30, "JPEG");
    const std::string b = Picture("b.png");
    Open();
    QNImportFilesPage& page = GoToFiles();
    page.AddFile(QString::fromStdString(a));
    page.AddFile(QString::fromStdString(b));
    wizard->button(QWizard::FinishButton)->click();
    QCoreApplication::processEvents();
    // Finish both accepts the dialog and hides it; the tray receives the same two pictures that
    // the catalogue now counts.
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(Manager().CountAllImages(), 2);
    EXPECT_EQ(tray->added.size(), 2u);
}

TEST_F(ImportWizard, FilesNotImportedStayInTheListAndTheWizardStaysOpen)
{
    const std::string a = Picture("a.jpg", 40, 30, "JPEG");
    // The name passes the list's check, but the content is no JPEG, so the file fails only during
    // the import. It stands between two good pictures to show that the run carries on after a
    // failure.
    QNTest::WriteFile(File("in/broken.jpg"), "broken");
    const std::string c = Picture("c.png");
    Open();
    QNImportFilesPage& page = GoToFiles();
    for (const std::string& path : {a, File("in/broken.jpg").string(), c})
        page.AddFile(QString::fromStdString(path));
    // Has to be in place before the click, which starts the import.
    answers = {QMessageBox::Yes};
    wizard->button(QWizard::FinishButton)->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_EQ(Manager().CountAllImages(), 2);
    // Imported files leave the list, so another Finish would try only the one that failed.
    EXPECT_EQ(Lines(), QStringList{QString::fromStdString(File("in/broken.jpg").string())});
}

TEST_F(ImportWizard, AddFilesFromAFolderWhoseNameTheSettingsCannotHoldStillAddsThem)
{
    // A control character is a valid file name byte but no XML text.
    const fs::path folder = File("in/odd\x01name");
    fs::create_directories(folder);
    const std::string picture = (folder / "x.jpg").string();
    Open();
    GoToFiles();
    // A known earlier value shows whether the failed store leaves the setting alone or empties it.
    Configuration().SetString("ImportPath", File("in").string());
    QNOpenFilesChooser::ScopedHandler answer([&](QWidget*, const QString&, const QString&, const QString&) {
        return QStringList{QString::fromStdString(picture)};
    });
    Control<QAbstractButton>(QNImportFilesPage::AddFilesId)->click();
    EXPECT_EQ(Lines(), QStringList{QString::fromStdString(picture)});
    // The folder before it stays remembered; nothing was told.
    EXPECT_EQ(fs::path(Configuration().GetString("ImportPath")), File("in"));
    // The streamed front() is evaluated only when the check fails, and then the list is not empty.
    EXPECT_TRUE(prompts.empty()) << prompts.front();
}

TEST_F(ImportWizard, InAdvancedModeOverspillNeedsAVolumeNameThatNoStorageHas)
{
    // Set before Open, so that the wizard is built in advanced mode.
    Configuration().SetBool("AdvancedMode", true);
    fs::create_directories(File("volume"));
    const std::string a = File("volume/a.png").string();
    ASSERT_TRUE(Pattern(20, 20).save(QString::fromStdString(a)));
    // A saved storage that already owns the name DVD1, for the clash below.
    Storage* used = Manager().NewStorage();
    used->SetPath("/media/old");
    used->SetVolumeName("DVD1");
    Manager().SaveStorageIfDirty(used);

    Open();
    QNImportFilesPage& page = GoToFiles();
    auto* overspill = Control<QCheckBox>(QNImportFilesPage::OverspillId);
    auto* volume = Control<QLineEdit>(QNImportFilesPage::VolumeId);
    ASSERT_TRUE(overspill->isVisible());
    EXPECT_FALSE(volume->isEnabled());
    page.AddFile(QString::fromStdString(a));
    EXPECT_TRUE(Enabled(QWizard::FinishButton));
    // Overspill adds a second condition to Finish: the list still has its line, but the empty
    // volume name disables the button.
    overspill->click();
    EXPECT_EQ(wizard->IsImportAsOverspill(), 1);
    EXPECT_TRUE(volume->isEnabled());
    EXPECT_FALSE(Enabled(QWizard::FinishButton));
    volume->setText("DVD1");
    // Any text enables Finish, even a name already taken. Whether it is free is checked only when
    // Finish is clicked.
    EXPECT_TRUE(Enabled(QWizard::FinishButton));
    EXPECT_EQ(wizard->GetOverspillVolume(), "DVD1");

    wizard->button(QWizard::FinishButton)->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("volume name is in use"), std::string::npos) << prompts[0];
    EXPECT_TRUE(wizard->isVisible());
    // The clash is found before anything is imported, so the user can correct the name and finish
    // in the same wizard.
    EXPECT_EQ(Manager().CountAllImages(), 0);

    volume->setText("DVD2");
    wizard->button(QWizard::FinishButton)->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(wizard->isVisible());
    ASSERT_EQ(tray->added.size(), 1u);
    Image* image = Manager().GetImageById(tray->added[0]);
    EXPECT_EQ(image->GetStorage()->GetVolumeName(), "DVD2");
    // The picture is catalogued under the named volume, while its file stays where it was.
    EXPECT_TRUE(fs::exists(a));
}

TEST_F(ImportWizard, TheScannerFinishAcquiresAndImportsOrSaysWhatWentWrong)
{
    QN_REQUIRE_TEST_SCANNER();
    ScopedSaneConfig sane;
    // The chooser below captures this and accept by reference, so changing them between clicks
    // changes its next answer.
    QNScanSettings chosen;
    chosen.device = "test:0";
    chosen.options = {{"source", "Automatic Document Feeder"}};
    bool accept = false;
    // SetChooser hands back the chooser it replaces. That one is restored at the end, because the
    // lambda refers to locals of this test.
    QNTwainSource::Chooser previous = QNTwainSource::SetChooser(
        [&](QWidget*, const std::vector<QNScannerDevice>&, QNScanSettings& settings) {
            // The settings are written only on acceptance; returning false stands for a cancelled
            // dialog.
            if (accept)
                settings = chosen;
            return accept;
        });
    Open();
    Control<QRadioButton>(QNImportSourcePage::TwainRadioId)->click();

    // The user cancels the chooser: the wizard stays, without a word.
    wizard->button(QWizard::FinishButton)->click();
    EXPECT_TRUE(wizard->isVisible());
    EXPECT_TRUE(prompts.empty());

    // The scanner jams: the wizard says so and stays.
    accept = true;
    // Added last, so that the pop_back below removes exactly this option and leaves the feeder as
    // the source.
    chosen.options.push_back({"read-return-value", "SANE_STATUS_JAMMED"});
    wizard->button(QWizard::FinishButton)->click();
    EXPECT_TRUE(wizard->isVisible());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("could not acquire"), std::string::npos) << prompts[0];

    // Ten feeder pages become ten pictures, and the wizard closes.
    chosen.options.pop_back();
    // With names on, the run would open a modal name dialog that nobody here answers.
    Control<QCheckBox>(QNImportSourcePage::EnterNamesId)->setChecked(false);
    wizard->button(QWizard::FinishButton)->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(Manager().CountAllImages(), 10);
    // A successful run remembers the settings it used, for the next scan.
    EXPECT_EQ(QNImportSourcePage::LastScanSettings().device, "test:0");
    QNTwainSource::SetChooser(previous);
}

TEST_F(ImportWizard, AMachineWithoutScannersSaysSo)
{
    // A SANE configuration without scanners, in force for the length of this test.
    ScopedSaneConfig none(false);
    Open();
    Control<QRadioButton>(QNImportSourcePage::TwainRadioId)->click();
    wizard->button(QWizard::FinishButton)->click();
    EXPECT_TRUE(wizard->isVisible());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("No scanner is available"), std::string::npos) << prompts[0];
}

TEST_F(ImportWizard, TheNameOfAScannedPageIsAskedInADialogTheUserCanAnswer)
{
    // The run's progress window disables the wizard; the name dialog over it must still
    // take the user's answer.
    Open();
    RasterImage page(Pattern(40, 30), 24);
    wizard->SetEnterFileNames(true);
    // These three start with the opposite of what is expected, so an answer that never runs cannot
    // pass for a good one.
    bool enabled = false;
    bool wizardEnabled = true;
    bool seen = false;
    // The answer looks for the dialog for at most two seconds, and never after the run.
    auto alive = std::make_shared<bool>(true);
    // Captures itself and the locals by reference, but alive by value. A timer that fires late can
    // therefore still read the flag and return before it touches anything that has gone.
    std::function<void(int)> answer = [&, alive](int tries) {
        if (!*alive)
            return;
        // Another modal window, such as the progress window, may be the active one at first; the
        // cast then gives null and the search is repeated.
        auto* dialog = qobject_cast<QNNameDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            // 200 retries 10 ms apart make the two seconds.
            if (tries < 200)
                QTimer::singleShot(10, [&answer, alive, tries] {
                    if (*alive)
                        answer(tries + 1);
                });
            return;
        }
        seen = true;
        // Both states are read while the dialog is open, since the run enables the wizard again
        // when it ends.
        enabled = dialog->isEnabled();
        wizardEnabled = wizard->isEnabled();
        ControlId::Find<QLineEdit>(dialog, QNNameDialog::EditId)->setText("Receipt");
        dialog->accept();
    };
    // Must be scheduled before RunTwainImport, which does not return until the dialog is answered.
    // The timer fires in the event loop that runs inside that call.
    QTimer::singleShot(0, [&answer, alive] {
        if (*alive)
            answer(0);
    });
    const bool done = wizard->RunTwainImport({&page});
    *alive = false;
    // Checked only after alive is cleared, so leaving the test here lets no pending timer use its
    // locals.
    ASSERT_TRUE(done);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(wizardEnabled);
    EXPECT_TRUE(enabled);
    ASSERT_EQ(tray->added.size(), 1u);
    EXPECT_EQ(Manager().GetImageById(tray->added[0])->GetRecord()->GetPriorFileName(), "Receipt");
    EXPECT_TRUE(wizard->isEnabled());
}

TEST_F(ImportWizard, TheNameDialogGivesTheEnteredTextOnOkOnly)
{
    struct Case {
        const char* typed;
        bool ok;
        const char* result;
    };
    // OK returns the typed text, Cancel keeps the initial A, and an emptied field on OK gives an
    // empty name rather than falling back to A.
    for (const Case& c : {Case{"B", true, "B"}, Case{"B", false, "A"}, Case{"", true, ""}}) {
        QNNameDialog dialog(nullptr, "Caption", "Prompt", "A");
        EXPECT_EQ(dialog.windowTitle(), "Caption");
        EXPECT_EQ(ControlId::Find<QLabel>(&dialog, QNNameDialog::PromptId)->text(), "Prompt");
        auto* edit = ControlId::Find<QLineEdit>(&dialog, QNNameDialog::EditId);
        EXPECT_EQ(edit->text(), "A");
        edit->setText(c.typed);
        // The dialog's buttons carry the ids 1 for OK and 2 for Cancel.
        ControlId::Find<QAbstractButton>(&dialog, c.ok ? 1 : 2)->click();
        EXPECT_EQ(dialog.result(), c.ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(dialog.GetName().toStdString(), c.result);
    }
}

TEST_F(ImportWizard, TheScannerChooserOffersEachScannersSettings)
{
    QN_REQUIRE_TEST_SCANNER();
    ScopedSaneConfig sane;
    QNTwainSource source;
    ASSERT_EQ(source.IsAvailable(), 1);
    SaneAccess access;
    QNScanSettings settings;
    settings.device = "test:1";
    settings.options = {{"mode", "Color"}};
    QNScannerDialog dialog(nullptr, source.Devices(), settings, access);
    auto* list = ControlId::Find<QListWidget>(&dialog, QNScannerDialog::DeviceListId);
    auto* sourceBox = ControlId::Find<QComboBox>(&dialog, QNScannerDialog::SourceId);
    auto* mode = ControlId::Find<QComboBox>(&dialog, QNScannerDialog::ModeId);
    auto* depth = ControlId::Find<QComboBox>(&dialog, QNScannerDialog::DepthId);
    auto* resolution = ControlId::Find<QComboBox>(&dialog, QNScannerDialog::ResolutionId);
    ASSERT_EQ(list->count(), 2);
    // The device in the passed settings, test:1, selects its row, and its mode option is filled
    // in.
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(mode->currentText(), "Color");
    EXPECT_NE(sourceBox->findText("Automatic Document Feeder"), -1);
    EXPECT_EQ(depth->count(), 3);
    // No resolution was passed in, so the box shows the value the scanner itself starts with.
    EXPECT_EQ(resolution->currentText(), "50");

    list->setCurrentRow(0);
    // Color was chosen for test:1 and must not carry over to the other scanner, which shows its
    // own mode.
    EXPECT_EQ(mode->currentText(), "Gray");
    // findText gives -1 for a missing entry, which would clear the box and make the checks on the
    // settings below fail.
    sourceBox->setCurrentIndex(sourceBox->findText("Automatic Document Feeder"));
    depth->setCurrentIndex(depth->findText("16"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetSettings().device, "test:0");
    EXPECT_EQ(dialog.GetSettings().Get("source"), "Automatic Document Feeder");
    EXPECT_EQ(dialog.GetSettings().Get("depth"), "16");
    // In SANE, setting one option can change what the others allow, so the source has to come
    // before the rest.
    EXPECT_EQ(dialog.GetSettings().options.front().first, "source");
}

namespace {

// Advanced mode offers the choice of what happens to pictures already in the catalogue; the
// basic mode always asks.
TEST_F(ImportWizard, AdvancedModeOffersTheChoiceAboutPicturesAlreadyInTheCatalogue)
{
    Open();
    GoToFiles();
    // In basic mode the control is not just hidden but does not exist, and the engine keeps policy
    // 0.
    EXPECT_EQ(Control<QComboBox>(ImportDuplicateChoice::ComboId), nullptr);
    EXPECT_EQ(wizard->GetEngine().GetDuplicatePolicy(), 0);
    wizard.reset();

    Configuration().SetBool("AdvancedMode", true);
    Open();
    GoToFiles();
    auto* combo = Control<QComboBox>(ImportDuplicateChoice::ComboId);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->currentIndex(), 0);
    ASSERT_EQ(combo->count(), 3);
    // The choice reaches the engine as soon as it changes, without Finish; the index is the policy
    // number.
    combo->setCurrentIndex(1);
    EXPECT_EQ(wizard->GetEngine().GetDuplicatePolicy(), 1);

    // Skip: a second import of a file already in the catalogue asks nothing and skips it.
    const std::string a = Picture("a.png");
    ASSERT_TRUE(wizard->GetEngine().RunFileImport({QString::fromStdString(a)}));
    // A skipped duplicate does not make the run fail: it still returns true, adds nothing to the
    // tray, and appears as the one entry in RunFailures.
    ASSERT_TRUE(wizard->GetEngine().RunFileImport({QString::fromStdString(a)}));
    EXPECT_TRUE(duplicateQuestions.empty());
    EXPECT_EQ(tray->added.size(), 1u);
    EXPECT_EQ(wizard->GetEngine().RunFailures().size(), 1);
}

} // namespace
