// The export wizard offscreen: defaults shown on the pages, the page order of each export
// type, the checks of the limit, warning and volume pages, Finish with the folder dialog, and
// the Export command's second report of a failed run.

#include "export/ExportFixture.h"

#include "model/records/Storage.h"
#include "files/ImageFileHelpers.h"
#include "controls/ControlId.h"
#include "settings/QNCompressionQualityDialog.h"
#include "export/QNExportLimitPage.h"
#include "export/QNExportMobileSizePage.h"
#include "export/QNExportNamingPage.h"
#include "export/QNExportOverspillWarningPage.h"
#include "export/QNExportPackagingPage.h"
#include "export/QNExportTypePage.h"
#include "export/QNExportVolumePage.h"
#include "export/QNExportWizard.h"
#include "system/QNFolderChooser.h"

#include <QSettings>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace QNExportTest;
namespace fs = std::filesystem;

namespace {

// Each test builds a wizard on a fixture with its own catalogue, presses the buttons a user would
// press and compares pages, stored settings, prompts and written files. Tests of the wizard alone
// hold it in the fixture through Open, and a second Open replaces the first. Tests of the Export
// command cannot hold it, because the command runs its own modal wizard; they register a callback
// with WhenOpen first, and a timer calls it from inside the modal loop. Folder dialogs are
// answered by scoped handlers, and message boxes end up in prompts, which the tests read back.
class ExportWizard : public ExportFixture {
protected:
    // The wizard goes before the base fixture is torn down, because it was given image pointers
    // that come from that fixture's catalogue.
    void TearDown() override
    {
        wizard.reset();
        ExportFixture::TearDown();
    }

    // The reference is good only until the next Open or TearDown. The new wizard is built before
    // the assignment destroys the old one, so for a moment both exist.
    QNExportWizard& Open(std::vector<Image*> images = {})
    {
        wizard = std::make_unique<QNExportWizard>(std::move(images));
        wizard->show();
        return *wizard;
    }

    // click() is used rather than setChecked() so that the clicked signal goes out as it does for
    // a user. A null button fails the test, but ASSERT_TRUE leaves only this helper; the calling
    // test runs on.
    void Choose(QRadioButton* button) const
    {
        ASSERT_TRUE(button);
        button->click();
    }

    // The pages a walk visits with Next until the wizard's last page.
    std::vector<int> WalkWithNext()
    {
        // The starting page is part of the result, so a walk from the type page begins with that
        // page's id. A page that allows an early finish ends the walk even if another page could
        // follow.
        std::vector<int> ids{wizard->currentId()};
        while (!wizard->currentPage()->isFinalPage() && wizard->currentPage()->nextId() != -1) {
            wizard->next();
            // A page that refuses Next leaves the current id as it was. Without this break the
            // loop would press Next on that page for ever.
            if (wizard->currentId() == ids.back())
                break;
            ids.push_back(wizard->currentId());
        }
        return ids;
    }

    std::string Label(const char* key) { return XercesLabelFile::Instance().GetLabel(key); }

    // The command's wizard can be reached only by searching the top-level widgets for its type.
    // Hidden wizards are passed over, so one that has been finished or cancelled counts as gone;
    // null means that none is up.
    static QNExportWizard* OpenWizard()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* wizard = qobject_cast<QNExportWizard*>(w); wizard && wizard->isVisible())
                return wizard;
        return nullptr;
    }

    // Drives the modal wizard of a command from the event loop once it is up; a wizard still
    // open after that (or after five seconds) is cancelled, so that no test waits for ever.
    void WhenOpen(std::function<void(QNExportWizard*)> drive)
    {
        // Call this before the command, since the command does not return until its wizard has
        // closed.
        m_drive = std::move(drive);
        m_polls = 0;
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            QNExportWizard* w = OpenWizard();
            if (w && m_drive) {
                // The callback is taken out and the member cleared before the call. The callback
                // may open nested event loops in which this timer fires again, and a member still
                // set would start it a second time.
                auto drive = std::move(m_drive);
                m_drive = nullptr;
                drive(w);
                // The wizard is looked up again instead of using w directly: after a callback that
                // finished or cancelled it, w is no longer among the visible ones and must not be
                // rejected.
                if (OpenWizard() == w)
                    w->reject();
            } else if (w && ++m_polls > 500) {
                // Ticks are counted only while a wizard is visible and the callback has already
                // been taken, that is, while the callback hangs in a nested loop. 500 ticks of 10
                // ms make the five seconds.
                w->reject();
            }
        });
        m_poll.start();
    }

    // Owned here and not by a test, so that TearDown can destroy it at the right moment even when
    // an assertion ends the test early.
    std::unique_ptr<QNExportWizard> wizard;

private:
    QTimer m_poll;
    int m_polls = 0;
    // Set while a callback waits for its wizard, empty once it has been started.
    std::function<void(QNExportWizard*)> m_drive;
};

// No export type is chosen here, so the walk also shows that the custom export's pages are the
// ones a user gets by pressing Next alone.
TEST_F(ExportWizard, AFreshWizardShowsTheDefaults)
{
    QNExportWizard& w = Open();
    EXPECT_EQ(w.currentId(), QNExportWizard::TypePageId);
    EXPECT_EQ(w.currentPage()->title().toStdString(), Label("UIDialogExportTitle"));
    EXPECT_TRUE(w.GetTypePage()->GetButton(QNExportTypePage::CustomId)->isChecked());
    EXPECT_FALSE(w.GetTypePage()->GetButton(QNExportTypePage::MobileId)->isChecked());

    w.next();
    ASSERT_EQ(w.currentId(), QNExportWizard::LimitPageId);
    QNExportLimitPage* limits = w.GetLimitPage();
    EXPECT_FALSE(limits->GetWidthCheck()->isChecked());
    EXPECT_FALSE(limits->GetWidthCombo()->isEnabled());
    EXPECT_FALSE(limits->GetHeightCheck()->isChecked());

    w.next();
    ASSERT_EQ(w.currentId(), QNExportWizard::NamingPageId);
    QNExportNamingPage* naming = w.GetNamingPage();
    EXPECT_TRUE(naming->GetButton(QNExportNamingPage::ByIdId)->isChecked());
    // The proposed name is already in the field although the field is disabled; it becomes
    // editable only with the sequence scheme.
    EXPECT_EQ(naming->GetBaseNameEdit()->text(), QStringLiteral("image_"));
    EXPECT_FALSE(naming->GetBaseNameEdit()->isEnabled());
    EXPECT_FALSE(naming->GetBaseNameCaption()->isEnabled());
    EXPECT_FALSE(naming->isFinalPage());

    w.next();
    ASSERT_EQ(w.currentId(), QNExportWizard::PackagingPageId);
    QNExportPackagingPage* packaging = w.GetPackagingPage();
    EXPECT_EQ(packaging->GetFormatList()->currentText().toStdString(), Label("UIDialogExportMetadataFormatNoChange"));
    EXPECT_EQ(packaging->GetFormatList()->count(), 6);
    // The entry that leaves the format unchanged has nothing to configure.
    EXPECT_FALSE(packaging->GetConfigureButton()->isEnabled());
    EXPECT_TRUE(packaging->GetButton(QNExportPackagingPage::SeparateId)->isChecked());
    // Pictures only unless the user asks for the descriptions; the choice reaches the engine.
    QRadioButton* without = packaging->GetButton(QNExportPackagingPage::WithoutDescriptionsId);
    QRadioButton* with = packaging->GetButton(QNExportPackagingPage::WithDescriptionsId);
    EXPECT_TRUE(without->isChecked());
    EXPECT_FALSE(with->isChecked());
    EXPECT_FALSE(w.GetWithDescriptions());
    // Both directions are clicked, and each time the wizard's value and the other button are
    // checked, so the two buttons must exclude each other and write through at once.
    with->click();
    EXPECT_TRUE(w.GetWithDescriptions());
    EXPECT_FALSE(without->isChecked());
    without->click();
    EXPECT_FALSE(w.GetWithDescriptions());
    EXPECT_TRUE(without->isChecked());
    EXPECT_EQ(w.GetQuality(), 10);
    EXPECT_EQ(w.GetCompression(), 1);

    // Choosing a format stores it and enables Configure where it has something to set.
    packaging->GetFormatList()->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated, which Qt sends only for a choice made by the
    // user, so the test sends it itself.
    emit packaging->GetFormatList()->activated(1);
    EXPECT_EQ(w.GetFormatOption(), Format(1));
    EXPECT_TRUE(packaging->GetConfigureButton()->isEnabled());
    Choose(packaging->GetButton(QNExportPackagingPage::OneArchiveId));
    EXPECT_EQ(w.GetPackaging(), 1);
}

TEST_F(ExportWizard, TheExportTypeDecidesWhichPagesFollow)
{
    // The ids are written as numbers, so a renumbered page fails here. 628 is the type page where
    // each walk starts, and 625 the naming page that all three types share.
    const struct {
        int button;
        std::vector<int> pages;
    } cases[] = {
        {QNExportTypePage::CustomId, {628, 622, 625, 626}},
        {QNExportTypePage::MobileId, {628, 623, 625}},
        {QNExportTypePage::OverspillId, {628, 624, 625, 627}},
    };
    // Without this setting the warning page would refuse Next and the overspill walk would end
    // early as {628, 624}.
    XercesConfigurationFile::Instance().SetBool("OverspillWarningUnderstood", true);
    for (const auto& c : cases) {
        QNExportWizard& w = Open();
        Choose(w.GetTypePage()->GetButton(c.button));
        EXPECT_EQ(WalkWithNext(), c.pages) << c.button;
        // The naming page ends the mobile export (Back and Finish), not the others.
        EXPECT_EQ(w.GetNamingPage()->isFinalPage(), c.button == QNExportTypePage::MobileId);
        // Shows that the walk stopped at a real end and not at a page that refused Next.
        EXPECT_TRUE(w.currentPage()->isFinalPage() || w.currentPage()->nextId() == -1);
    }
}

TEST_F(ExportWizard, LimitsAreReadOnNextAndBack)
{
    QNExportWizard& w = Open();
    w.next();
    QNExportLimitPage* page = w.GetLimitPage();
    page->GetWidthCheck()->click();
    EXPECT_TRUE(page->GetWidthCombo()->isEnabled());
    EXPECT_FALSE(page->GetHeightCombo()->isEnabled());

    // Zero, a negative number, a number with a letter behind it and an empty text. Each is tried
    // with Next and then with Back.
    for (const char* bad : {"0", "-5", "12a", ""}) {
        page->GetWidthCombo()->setEditText(QString::fromLatin1(bad));
        // Cleared for each value, so the count of two below means one prompt for Next and one for
        // Back.
        prompts.clear();
        w.next();
        EXPECT_EQ(w.currentId(), QNExportWizard::LimitPageId) << bad;
        // QWizard itself validates a page on Next and Finish but not on Back, so this check
        // depends on the wizard's own handling of the button.
        w.button(QWizard::BackButton)->click();
        EXPECT_EQ(w.currentId(), QNExportWizard::LimitPageId) << bad;
        ASSERT_EQ(prompts.size(), 2u) << bad;
        EXPECT_EQ(prompts[0], Label("UIDialogExportLimitInvalidValues"));
        // -1 stands for no limit; a refused text must not replace it.
        EXPECT_EQ(w.GetWidthLimit(), -1);
    }
    page->GetWidthCombo()->setEditText(QStringLiteral("800"));
    w.next();
    EXPECT_EQ(w.currentId(), QNExportWizard::NamingPageId);
    EXPECT_EQ(w.GetWidthLimit(), 800);
    EXPECT_EQ(w.GetHeightLimit(), -1);

    // Back on the page: the stored limits are shown again.
    w.GoBack();
    EXPECT_EQ(page->GetWidthCombo()->currentText(), QStringLiteral("800"));
    EXPECT_TRUE(page->GetWidthCheck()->isChecked());
}

TEST_F(ExportWizard, ChoosingAnotherTypeAfterGoingBackTakesItsOwnPages)
{
    QNExportWizard& w = Open();
    Choose(w.GetTypePage()->GetButton(QNExportTypePage::MobileId));
    w.next();
    // This choice is stored as 2 and stays stored when the user leaves the mobile path, as the end
    // of the test checks.
    Choose(w.GetMobileSizePage()->GetButton(QNExportMobileSizePage::MmsId));
    w.next();
    ASSERT_EQ(w.currentId(), QNExportWizard::NamingPageId);
    // Two steps back: from naming to the mobile size page, then to the type page.
    w.GoBack();
    w.GoBack();
    ASSERT_EQ(w.currentId(), QNExportWizard::TypePageId);
    Choose(w.GetTypePage()->GetButton(QNExportTypePage::CustomId));
    EXPECT_EQ(WalkWithNext(), (std::vector<int>{628, 622, 625, 626}));
    EXPECT_EQ(w.GetMobileSize(), 2);
    EXPECT_EQ(w.GetWidthLimit(), -1); // the mobile size has no effect on a custom export
}

TEST_F(ExportWizard, TheBaseNameFollowsTheSequenceScheme)
{
    QNExportWizard& w = Open();
    w.next();
    w.next();
    QNExportNamingPage* page = w.GetNamingPage();
    Choose(page->GetButton(QNExportNamingPage::BySequenceId));
    EXPECT_EQ(w.GetNamingScheme(), 2);
    EXPECT_TRUE(page->GetBaseNameEdit()->isEnabled());
    EXPECT_TRUE(page->GetBaseNameCaption()->isEnabled());
    // Any text is taken, an empty one too; Back reads it as Next does.
    page->GetBaseNameEdit()->setText(QStringLiteral("Ferien_\u00e4"));
    w.button(QWizard::BackButton)->click();
    EXPECT_EQ(w.GetBaseName(), "Ferien_\xC3\xA4");
    // Back had led to the limit page, where no limit is ticked, so Next returns to the naming page
    // at once.
    w.next();
    page->GetBaseNameEdit()->clear();
    w.next();
    EXPECT_EQ(w.currentId(), QNExportWizard::PackagingPageId);
    EXPECT_EQ(w.GetBaseName(), "");
    w.back();
    Choose(page->GetButton(QNExportNamingPage::ByPriorNameId));
    EXPECT_FALSE(page->GetBaseNameEdit()->isEnabled());
}

TEST_F(ExportWizard, ConfigureSetsQualityAndCompression)
{
    QNExportWizard& w = Open();
    // Set before the packaging page is reached, so the page has to take the format from the wizard
    // when it is shown; nobody touches the list in this test.
    w.SetFormatOption(Format(2)); // PNG: compression only
    w.next();
    w.next();
    w.next();
    QNExportPackagingPage* page = w.GetPackagingPage();
    EXPECT_TRUE(page->GetConfigureButton()->isEnabled());
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    int polls = 0;
    // The click on Configure returns only when the dialog has closed, so the dialog is found and
    // operated from a timer that runs inside its event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QNCompressionQualityDialog*>(top); dialog && dialog->isVisible()) {
                seen = true;
                EXPECT_EQ(dialog->QualitySlider()->value(), 10);
                EXPECT_EQ(dialog->CompressionSlider()->value(), 1);
                // With PNG the quality slider still shows its value but cannot be moved, which is
                // why the quality is still 10 at the end.
                EXPECT_FALSE(dialog->QualitySlider()->isEnabled());
                EXPECT_TRUE(dialog->CompressionSlider()->isEnabled());
                dialog->CompressionSlider()->setValue(7);
                dialog->accept();
                return;
            }
        // The way out if the expected dialog does not appear: after 500 ticks every other visible
        // dialog is rejected. The wizard is a QDialog too and has to be left out.
        if (++polls > 500)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog != wizard.get() && dialog->isVisible())
                    dialog->reject();
    });
    poll.start();
    page->GetConfigureButton()->click();
    poll.stop();
    // The expectations on the sliders sit in the timer callback; this proves that they ran at all.
    EXPECT_TRUE(seen);
    EXPECT_EQ(w.GetCompression(), 7);
    EXPECT_EQ(w.GetQuality(), 10);
}

TEST_F(ExportWizard, TheOverspillWarningMustBeAcknowledgedOnce)
{
    {
        // The block keeps this reference from being used after the second Open below has destroyed
        // its wizard.
        QNExportWizard& w = Open();
        Choose(w.GetTypePage()->GetButton(QNExportTypePage::OverspillId));
        w.next();
        ASSERT_EQ(w.currentId(), QNExportWizard::OverspillWarningPageId);
        QNExportOverspillWarningPage* page = w.GetOverspillWarningPage();
        EXPECT_FALSE(page->GetUnderstoodBox()->isChecked());
        EXPECT_FALSE(page->GetSizeLabel(QNExportOverspillWarningPage::AfterSizeId)->text().isEmpty());
        w.next();
        EXPECT_EQ(w.currentId(), QNExportWizard::OverspillWarningPageId);
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0], Label("UIDialogExportOverspillNotUnderstood"));
        // Neither showing the page nor a refused Next may count as an acknowledgement; it is
        // stored only when Next succeeds with the box ticked.
        EXPECT_FALSE(QNExportWizard::IsOverspillWarningAcknowledged());
        page->GetUnderstoodBox()->click();
        w.next();
        EXPECT_EQ(w.currentId(), QNExportWizard::NamingPageId);
        EXPECT_TRUE(QNExportWizard::IsOverspillWarningAcknowledged());
    }
    QNExportWizard& again = Open();
    Choose(again.GetTypePage()->GetButton(QNExportTypePage::OverspillId));
    again.next();
    // The new wizard shares nothing with the first, so the tick must come from the stored
    // acknowledgement.
    EXPECT_TRUE(again.GetOverspillWarningPage()->GetUnderstoodBox()->isChecked());
}

TEST_F(ExportWizard, RepositorySizesOnTheWarningPage)
{
    Image* a = Catalogued("a.jpg");
    Image* b = Catalogued("b.png");
    // Both pictures are in the repository but only the first is exported, so the current size and
    // the moved size must differ.
    QNExportWizard& w = Open({a});
    Choose(w.GetTypePage()->GetButton(QNExportTypePage::OverspillId));
    w.next();
    const double now = a->GetRecord()->GetFileSize() + b->GetRecord()->GetFileSize();
    const double moved = a->GetRecord()->GetFileSize();
    QNExportOverspillWarningPage* page = w.GetOverspillWarningPage();
    EXPECT_EQ(page->GetSizeLabel(QNExportOverspillWarningPage::NowSizeId)->text(), FormatFileSize(now));
    EXPECT_EQ(page->GetSizeLabel(QNExportOverspillWarningPage::MovedSizeId)->text(), FormatFileSize(moved));
    // Taking the first picture's size from the sum leaves the second's, so the label must show the
    // size of b.png plus 65000.
    EXPECT_EQ(page->GetSizeLabel(QNExportOverspillWarningPage::AfterSizeId)->text(),
              FormatFileSize(now - moved + 65000));
}

TEST_F(ExportWizard, FinishAsksForAFolderAndExports)
{
    Image* image = Catalogued("a.jpg");
    std::vector<QString> answersForFolder{QString::fromStdString(File("QNConfiguration.xml").string()),
                                          QString::fromStdString(Out())};
    int asked = 0;
    bool cancel = true;
    QNFolderChooser::ScopedHandler folders([&](QWidget*, const QString& title) {
        EXPECT_EQ(title.toStdString(), Label("UIDialogExportSelectTarget"));
        // A cancelled dialog gives an empty path and is not counted in asked.
        if (cancel)
            return QString();
        // The first call takes index 0, the file, and the second index 1, the folder. min() keeps
        // later calls at 1, so the list is never overrun.
        return answersForFolder[static_cast<std::size_t>(std::min(asked++, 1))];
    });
    QNExportWizard& w = Open({image});
    w.next();
    w.next();
    w.next();
    ASSERT_EQ(w.currentId(), QNExportWizard::PackagingPageId);

    // Cancelled: the wizard stays on its page with its settings, nothing is written.
    w.button(QWizard::FinishButton)->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.currentId(), QNExportWizard::PackagingPageId);
    EXPECT_TRUE(OutFiles().empty());

    // A file is refused and the dialog opens again; then the folder.
    cancel = false;
    w.button(QWizard::FinishButton)->click();
    EXPECT_EQ(asked, 2);
    ASSERT_FALSE(prompts.empty());
    EXPECT_EQ(prompts[0], Label("UIDialogNotDirectory"));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.GetTargetFolder(), Out());
    // The naming scheme was left at its default, so the file is named after the picture's id.
    EXPECT_EQ(OutFiles(), std::set<std::string>{Id(image) + ".jpg"});

    // The next export's chooser opens at this folder, in this run and the next (kept in the
    // application profile), whatever folder another chooser showed since.
    EXPECT_EQ(QSettings().value(QStringLiteral("Settings/LastExportFolder")).toString().toStdString(), Out());
    {
        const QString other = QString::fromStdString(File("").parent_path().string());
        // For this block another handler answers a chooser that has nothing to do with the export,
        // so that the last folder chosen is no longer the export's.
        QNFolderChooser::ScopedHandler elsewhere([&other](QWidget*, const QString&) { return other; });
        ASSERT_EQ(QNFolderChooser::Choose(nullptr, QStringLiteral("elsewhere")), other);
    }
    // Cancelling is enough for this part: the chooser has been opened by then, and only the folder
    // it started in is read.
    cancel = true;
    QNExportWizard& again = Open({image});
    again.next();
    again.next();
    again.next();
    again.button(QWizard::FinishButton)->click();
    EXPECT_EQ(QNFolderChooser::LastStartFolder().toStdString(), Out());
}

TEST_F(ExportWizard, TheVolumeNameIsCheckedBeforeTheFolder)
{
    Image* image = Catalogued("a.jpg");
    // The storage has to be saved, because its volume name is the one that must later be refused
    // as already in use.
    Storage* used = Manager().NewStorage();
    used->SetPath("/media/old");
    used->SetVolumeName("Disc 1");
    Manager().SaveStorageIfDirty(used);
    XercesConfigurationFile::Instance().SetBool("OverspillWarningUnderstood", true);
    int asked = 0;
    QNFolderChooser::ScopedHandler folders([&](QWidget*, const QString&) {
        ++asked;
        return QString::fromStdString(Out());
    });

    QNExportWizard& w = Open({image});
    Choose(w.GetTypePage()->GetButton(QNExportTypePage::OverspillId));
    w.next();
    w.next();
    w.next();
    ASSERT_EQ(w.currentId(), QNExportWizard::VolumePageId);
    QLineEdit* volume = w.GetVolumePage()->GetVolumeEdit();

    // The first Finish meets the untouched field, the second a name that is taken. Each gives its
    // own prompt, and asked stays 0 because the folder dialog must not open before the name is
    // accepted.
    w.button(QWizard::FinishButton)->click();
    volume->setText(QStringLiteral("Disc 1"));
    w.button(QWizard::FinishButton)->click();
    EXPECT_EQ(prompts, (std::vector<std::string>{Label("UIDialogExportInvalidVolume"), Label("UIDialogOverspillVolumeNameInUse")}));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(w.isVisible());

    // Back keeps the name typed; an emptied field keeps the name stored before.
    volume->setText(QStringLiteral("Disc 2"));
    w.GoBack();
    EXPECT_EQ(w.GetVolumeName(), "Disc 2");
    w.next();
    volume->clear();
    w.GoBack();
    EXPECT_EQ(w.GetVolumeName(), "Disc 2");
    w.next();
    EXPECT_EQ(volume->text(), QStringLiteral("Disc 2"));

    w.button(QWizard::FinishButton)->click();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(w.isVisible());
    // The export has moved the picture to a storage that carries the new volume name.
    EXPECT_EQ(image->GetStorage()->GetVolumeName(), "Disc 2");
    EXPECT_EQ(OutFiles(), std::set<std::string>{Id(image) + ".jpg"});
}

TEST_F(ExportWizard, TheExportCommandReportsAFailedRunOnceMore)
{
    Image* image = Catalogued("a.jpg");
    // The catalogue still has the entry, but the file to export is gone, which makes the run fail.
    fs::remove(image->GetFilePath());
    QNFolderChooser::ScopedHandler folders([&](QWidget*, const QString&) { return QString::fromStdString(Out()); });
    bool driven = false;
    WhenOpen([&](QNExportWizard* w) {
        driven = true;
        // This is the command's own wizard; the fixture's wizard member stays empty in this test.
        Choose(w->GetTypePage()->GetButton(QNExportTypePage::MobileId));
        w->next();
        w->next();
        // Two Next steps lead through the mobile size page to the naming page, where a mobile
        // export can already be finished.
        w->button(QWizard::FinishButton)->click();
    });
    QWidget owner;
    QNExportWizard::RunExportCommand(&owner, {image});
    EXPECT_TRUE(driven);
    const std::string failed = Label("UIDialogExportErrorsOccured");
    ASSERT_EQ(prompts.size(), 2u);
    // rfind with position 0 tests for a prefix: the first report may go on after the label, while
    // the second must be the label alone.
    EXPECT_EQ(prompts[0].rfind(failed, 0), 0u);
    EXPECT_EQ(prompts[1], failed);
}

TEST_F(ExportWizard, TheExportCommandSaysNothingAfterCancel)
{
    WhenOpen([](QNExportWizard* w) { w->reject(); });
    // Runs without an owner and without pictures; the callback rejects the wizard as soon as it is
    // up, and a cancelled export must not be reported as a failed one.
    QNExportWizard::RunExportCommand(nullptr, {});
    EXPECT_TRUE(prompts.empty());
}

} // namespace
