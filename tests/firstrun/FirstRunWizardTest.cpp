/*
 * Drives the first-run wizard page by page, as a user would, and compares the result with the
 * configuration and data-element stores loaded from a temporary profile. Tests either step through
 * the pages with next() and back() or set values on the wizard and call ApplySettings() directly.
 * The outcome is read back from the singleton stores as sets of active definitions and active
 * locales, so an extra active entry fails a test just as a missing one does. The wizard and the
 * stores are shared state within a test, so any edit of the profile has to come before the first
 * call of W().
 */
#include "model/definitions/FieldDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "firstrun/FirstRunFixture.h"
#include "controls/ControlId.h"
#include "firstrun/QNCameraTypePage.h"
#include "firstrun/QNFirstRunWizard.h"
#include "firstrun/QNLocalePage.h"
#include "tray/QNRefreshablePanel.h"
#include "firstrun/QNStoragePage.h"
#include "firstrun/QNUserLevelPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QNFirstRunTest::ProfileFixture;
using Names = std::set<std::pair<std::string, std::string>>;  // (category, field label; "" for the category)

// What has to be active whatever the camera type and user level. "Technical" is absent on purpose:
// the profile test adds that category and its fields to a copy of this set, row by row.
const Names BaseSet = {
    {"General", ""},
    {"General", "MetadataGeneralCreationCountry"},
    {"General", "MetadataGeneralCreationDate"},
    {"General", "MetadataGeneralCreationTime"},
    {"Group", ""},
    {"Group", "MetadataGroupName"},
    {"Group", "MetadataGroupDescription"},
    {"Person", ""},
    {"Person", "MetadataPersonLanguage"},
    {"Person", "MetadataPersonTitle"},
    {"Person", "MetadataPersonName"},
    {"Person", "MetadataPersonSeen"},
    {"Person", "MetadataPersonUnseen"},
    {"Event", ""},
    {"Event", "MetadataEventLanguage"},
    {"Event", "MetadataEventSeen"},
    {"Event", "MetadataEventUnseen"},
    {"Location", ""},
    {"Location", "MetadataLocationLanguage"},
    {"Location", "MetadataLocationSeen"},
    {"Location", "MetadataLocationUnseen"},
    {"Other", ""},
    {"Other", "MetadataOtherLanguage"},
    {"Other", "MetadataOtherSeen"},
    {"Other", "MetadataOtherUnseen"},
    {"Comment", ""},
    {"Comment", "MetadataCommentLanguage"},
    {"Comment", "MetadataCommentCommentText"},
};

// Asks the manager for its current instance on each call, so it can be used again after
// ResetInstance() to see what was loaded from the file. A field is recorded by its own flag even
// when its category is inactive, so a field left on under a switched-off category still shows up
// in a comparison.
Names ActiveDefinitions()
{
    Names active;
    auto& elements = QN::XercesDataElementManager::Instance();
    for (FieldDefinition* c : elements.Definitions()) {
        if (c->IsActive())
            active.insert({c->GetCategory(), std::string()});
        // A category without a field list yields a null pointer here; its own entry has already
        // been recorded above.
        if (const std::vector<FieldDefinition*>* fields = elements.FieldsOfCategory(c))
            for (FieldDefinition* f : *fields)
                if (f->IsActive())
                    active.insert({f->GetCategory(), f->GetLabel()});
    }
    return active;
}

// Collects by the active flag alone, without regard to the database code, so a language that the
// locale page does not list would still appear here if it were active.
std::set<std::string> ActiveLocales()
{
    std::set<std::string> locales;
    for (QN::LanguageDefinition* l : QN::XercesDataElementManager::Instance().Languages())
        if (l->IsActive())
            locales.insert(l->GetLocale());
    return locales;
}

// Counts the refreshes that reach registered panels. It registers its own address for exactly its
// lifetime, so a local instance must exist before the action under test and is taken off again at
// the end of the scope. Reporting itself as unchanged means that it never has anything to save.
class RecordingPanel : public QNRefreshablePanel {
public:
    RecordingPanel() { RegisterPanel(this); }
    ~RecordingPanel() override { UnregisterPanel(this); }
    bool IsUnchanged() override { return true; }
    void ConfirmSave() override {}
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
};

class FirstRunWizardTest : public ProfileFixture {
protected:
    // The wizard goes first, while the prompt and folder handlers, the stores and the working
    // folder still exist. Left to the member's destructor, it would outlive all of them, because
    // the base TearDown() runs before the fixture object is destroyed.
    void TearDown() override
    {
        m_wizard.reset();
        ProfileFixture::TearDown();
    }

    // The wizard, built on first use (after any edit of the profile).
    QNFirstRunWizard& W()
    {
        if (!m_wizard)
            m_wizard = std::make_unique<QNFirstRunWizard>();
        return *m_wizard;
    }

    // Shows the wizard on its first page with the collection folder in the temporary profile.
    void ShowWithFolder(const fs::path& folder)
    {
        // The assertion below leaves only this helper, not the calling test, so a wizard on the
        // wrong page shows up as a failure here and then usually as further ones in the caller.
        W().show();
        ASSERT_EQ(W().currentId(), QNFirstRunWizard::StoragePageId);
        W().GetStoragePage()->GetFolderEdit()->setText(QString::fromStdString(folder.string()));
    }
    // Shows the wizard and goes on to the locale page.
    void GoToLocalePage()
    {
        // The folder does not exist yet, but its parent does, so the first next() creates it and
        // goes on. The three steps lead from storage through camera type and user level to the
        // locale page.
        ShowWithFolder(Dir() / "Collection");
        W().next();
        W().next();
        W().next();
        ASSERT_EQ(W().currentId(), QNFirstRunWizard::LocalePageId);
    }
    // Finds the row by the database code kept in the item's user data rather than by its text,
    // which is a display name. The result is null when no row carries the code, so callers must
    // pass a locale that the page lists, and only after the page has been filled.
    QTreeWidgetItem* TreeItem(const std::string& locale)
    {
        QTreeWidget* tree = W().GetLocalePage()->GetTree();
        const int code = QN::XercesDataElementManager::Instance().LanguageByLocale(locale)->GetDBCode();
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->data(0, Qt::UserRole).toInt() == code)
                return tree->topLevelItem(i);
        return nullptr;
    }
    void SelectDefault(const std::string& locale)
    {
        QComboBox* combo = W().GetLocalePage()->GetDefaultCombo();
        const int code = QN::XercesDataElementManager::Instance().LanguageByLocale(locale)->GetDBCode();
        // findData() gives -1 for a code that is not in the list, which would clear the selection;
        // the check below turns that into a failure naming the locale.
        combo->setCurrentIndex(combo->findData(code));
        ASSERT_GE(combo->currentIndex(), 0) << locale;
    }

private:
    std::unique_ptr<QNFirstRunWizard> m_wizard;
};

TEST_F(FirstRunWizardTest, SheetHasLabelledButtonsNoCancelAndNoCloseBox)
{
    W().show();
    EXPECT_EQ(W().windowTitle().toStdString(), Label("UIDialogFirstRunTitle"));
    // Each row ties a wizard button to the number its object name is made from and to the key of
    // its label in the label file.
    const struct {
        QWizard::WizardButton which;
        int id;
        const char* key;
    } buttons[] = {{QWizard::BackButton, 12323, "UIDialogBack"},
                   {QWizard::NextButton, 12324, "UIDialogNext"},
                   {QWizard::FinishButton, 12325, "UIDialogFinish"},
                   {QWizard::CancelButton, 2, "UIDialogCancel"},
                   {QWizard::HelpButton, 9, "UIDialogHelp"}};
    for (const auto& b : buttons) {
        QAbstractButton* button = W().button(b.which);
        ASSERT_NE(button, nullptr) << b.key;
        EXPECT_EQ(button->text().toStdString(), Label(b.key));
        EXPECT_EQ(button->objectName(), ControlId::Name(b.id));
    }
    // Cancel exists and has its label, but it cannot be used.
    EXPECT_FALSE(W().button(QWizard::CancelButton)->isEnabled());
    EXPECT_FALSE(W().windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(W().windowFlags().testFlag(Qt::WindowSystemMenuHint));
    for (int id : W().pageIds())
        EXPECT_EQ(W().page(id)->title().toStdString(), Label("UIDialogFirstRunTitle"));
    // The ids come in ascending order, which is also the order in which next() visits the pages by
    // default; 711 is not among them.
    EXPECT_EQ(W().pageIds(), (QList<int>{708, 709, 710, 712}));

    // Neither Esc nor a close request ends the run; Cancel stays disabled on every page.
    QTest::keyClick(&W(), Qt::Key_Escape);
    // close() returns false when the window refuses the close event, so this checks the refusal
    // itself and the next line its effect.
    EXPECT_FALSE(W().close());
    EXPECT_TRUE(W().isVisible());
    // An existing folder is needed here, otherwise the storage page would hold the wizard back and
    // the loop would never leave it.
    ShowWithFolder(Dir());
    for (int i = 0; i < 3; ++i) {
        W().next();
        EXPECT_FALSE(W().button(QWizard::CancelButton)->isEnabled()) << W().currentId();
    }
    EXPECT_EQ(W().currentId(), QNFirstRunWizard::LocalePageId);
    EXPECT_TRUE(W().button(QWizard::FinishButton)->isVisible());
    EXPECT_TRUE(W().button(QWizard::BackButton)->isEnabled());
}

TEST_F(FirstRunWizardTest, StorageProposesTheCollectionFolderAndBrowseReplacesIt)
{
    W().show();
    QLineEdit* edit = W().GetStoragePage()->GetFolderEdit();
    EXPECT_TRUE(edit->text().endsWith(QStringLiteral("/Quorvane Collection"))) << edit->text().toStdString();
    EXPECT_EQ(edit->text(), QNStoragePage::ProposedFolder());
    EXPECT_FALSE(W().button(QWizard::BackButton)->isEnabled());

    auto* browse = ControlId::Find<QAbstractButton>(W().GetStoragePage(), QNStoragePage::BrowseId);
    ASSERT_NE(browse, nullptr);
    // The fixture's handler reads chosenFolder at the moment the chooser is opened, so setting it
    // before each click decides the answer. An empty string stands for a cancelled chooser and
    // must leave the edit as it was.
    chosenFolder.clear();  // cancelled
    browse->click();
    EXPECT_EQ(edit->text(), QNStoragePage::ProposedFolder());
    chosenFolder = QStringLiteral("/media/pictures");
    browse->click();
    EXPECT_EQ(edit->text(), chosenFolder);
    // Two titles, because the cancelled chooser was opened as well.
    ASSERT_EQ(folderTitles.size(), 2u);
    EXPECT_EQ(folderTitles[0], Label("UIDialogFirstRunStorageBrowseBothLabel"));
    EXPECT_TRUE(prompts.empty());
}

TEST_F(FirstRunWizardTest, StorageNextAcceptsOrCreatesAFolderAndRefusesTheRest)
{
    QNTest::WriteFile(Dir() / "a-file.txt", "x");
    // Only the last level of a path may be created: "New Collection" lies directly under an
    // existing folder and is accepted, while "missing/Collection" would need two new levels and is
    // refused.
    const struct {
        const char* name;
        fs::path folder;
        bool goesOn;
        const char* message;  // null: none
    } cases[] = {
        {"existing folder", Dir(), true, nullptr},
        {"new folder under an existing one", Dir() / "New Collection", true, nullptr},
        {"existing file", Dir() / "a-file.txt", false, "UIDialogFirstRunStorageSelectedFile"},
        {"two levels under a missing folder", Dir() / "missing" / "Collection", false,
         "UIDialogFirstRunStorageCouldNotCreate"},
        {"empty text", fs::path(), false, "UIDialogFirstRunStorageCouldNotCreate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted row leaves the wizard on the camera page, so it has to return to the first
        // page before ShowWithFolder() checks for it. The recorded messages are cleared too, so
        // that each row counts only its own.
        W().restart();
        prompts.clear();
        captions.clear();
        ShowWithFolder(c.folder);
        W().next();
        EXPECT_EQ(W().currentId(), c.goesOn ? QNFirstRunWizard::CameraTypePageId : QNFirstRunWizard::StoragePageId);
        if (c.message) {
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_EQ(prompts[0], Label(c.message));
            EXPECT_EQ(captions[0], Label("UIDialogError"));
        } else {
            EXPECT_TRUE(prompts.empty());
        }
        if (!c.folder.empty()) {
            // One comparison serves both outcomes: an accepted folder must exist afterwards,
            // whether found or created, and a refused path must not be a folder.
            EXPECT_EQ(fs::is_directory(c.folder), c.goesOn);
        }
    }
    // The refused two-level path must not leave its upper level behind.
    EXPECT_FALSE(fs::exists(Dir() / "missing"));
}

TEST_F(FirstRunWizardTest, RadioPagesShowAndSetTheWizardsValues)
{
    ShowWithFolder(Dir());
    W().next();
    auto radio = [&](QWidget* page, int id) { return ControlId::Find<QRadioButton>(page, id); };
    QWidget* camera = W().GetCameraTypePage();
    QWidget* level = W().GetUserLevelPage();
    // Digital is the preset choice and has the value 0; analogue is 1 and mixed is 2, as the
    // clicks below show.
    EXPECT_TRUE(radio(camera, QNCameraTypePage::DigitalId)->isChecked());
    radio(camera, QNCameraTypePage::MixedId)->click();
    EXPECT_EQ(W().GetCameraType(), 2);
    radio(camera, QNCameraTypePage::AnalogueId)->click();
    EXPECT_EQ(W().GetCameraType(), 1);

    W().next();
    EXPECT_TRUE(radio(level, QNUserLevelPage::BasicId)->isChecked());
    radio(level, QNUserLevelPage::SkilledId)->click();
    EXPECT_EQ(W().GetUserLevel(), 2);
    W().next();

    // Back from the locale page: each page shows the choice made before, also after the value
    // changed meanwhile.
    W().SetCameraType(0);
    // The camera type was last clicked as analogue (1) and then set to 0 from code. Going back
    // must therefore show digital, which proves that the page follows the wizard's value and not
    // its own last click.
    W().back();
    EXPECT_TRUE(radio(level, QNUserLevelPage::SkilledId)->isChecked());
    W().back();
    EXPECT_EQ(W().currentId(), QNFirstRunWizard::CameraTypePageId);
    EXPECT_TRUE(radio(camera, QNCameraTypePage::DigitalId)->isChecked());
    EXPECT_FALSE(radio(camera, QNCameraTypePage::AnalogueId)->isChecked());
    // Values outside 0 to 2 are ignored, not moved to the nearest valid one: 3 leaves the camera
    // type at 0 where clamping would give 2, and -1 leaves the user level at 2 where clamping
    // would give 0.
    W().SetCameraType(3);
    W().SetUserLevel(-1);
    EXPECT_EQ(W().GetCameraType(), 0);
    EXPECT_EQ(W().GetUserLevel(), 2);
}

TEST_F(FirstRunWizardTest, LocaleListsHoldTheNumberedLanguagesByName)
{
    std::vector<QString> expected;
    for (QN::LanguageDefinition* l : QN::XercesDataElementManager::Instance().Languages())
        if (l->GetDBCode() > 0)
            expected.push_back(QString::fromStdString(l->GetLabelText()));
    // Guards against a profile that loaded few or no languages, with which the comparisons below
    // would prove next to nothing.
    ASSERT_GT(expected.size(), 100u);
    // The order of localeAwareCompare() depends on the locale of the process, so the expected list
    // is sorted here with it instead of being written out.
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.localeAwareCompare(b) < 0; });

    GoToLocalePage();
    QComboBox* combo = W().GetLocalePage()->GetDefaultCombo();
    QTreeWidget* tree = W().GetLocalePage()->GetTree();
    // Both counts are asserted before the loop, because it indexes the expected names and the tree
    // rows by the combo's position.
    ASSERT_EQ(combo->count(), static_cast<int>(expected.size()));
    ASSERT_EQ(tree->topLevelItemCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < combo->count(); ++i) {
        EXPECT_EQ(combo->itemText(i), expected[i]);
        EXPECT_EQ(tree->topLevelItem(i)->text(0), expected[i]);
        EXPECT_GT(combo->itemData(i).toInt(), 0);
        EXPECT_EQ(tree->topLevelItem(i)->checkState(0), Qt::Unchecked);
    }
    // The default is the language of "DefaultLocale".
    EXPECT_EQ(W().GetLocalePage()->GetDefaultLanguage()->GetLocale(), "en");
    EXPECT_EQ(combo->currentData().toInt(),
              QN::XercesDataElementManager::Instance().LanguageByLocale("en")->GetDBCode());

    ControlId::Find<QAbstractButton>(W().GetLocalePage(), QNLocalePage::SelectAllId)->click();
    // The count equals the list and is not one more, because the default language is already among
    // the ticked ones and is not added twice.
    EXPECT_EQ(W().GetLocalePage()->GetUsedLanguages().size(), expected.size());
    ControlId::Find<QAbstractButton>(W().GetLocalePage(), QNLocalePage::DeselectAllId)->click();
    // With nothing ticked, the default language alone remains, so the result is not empty.
    ASSERT_EQ(W().GetLocalePage()->GetUsedLanguages().size(), 1u);
    EXPECT_EQ(W().GetLocalePage()->GetUsedLanguages()[0]->GetLocale(), "en");
    // Coming back to the page keeps the lists as they were (no second fill).
    W().back();
    W().next();
    EXPECT_EQ(combo->count(), static_cast<int>(expected.size()));
}

TEST_F(FirstRunWizardTest, UsedLanguagesAddTheDefaultOnceAtTheEnd)
{
    // Before the page was filled: just the language of "DefaultLocale".
    auto before = W().GetLocalePage()->GetUsedLanguages();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(before[0]->GetLocale(), "en");

    GoToLocalePage();
    TreeItem("fr")->setCheckState(0, Qt::Checked);
    TreeItem("de")->setCheckState(0, Qt::Checked);
    SelectDefault("it");
    std::vector<std::string> locales;
    for (auto* l : W().GetLocalePage()->GetUsedLanguages())
        locales.push_back(l->GetLocale());
    // List order is by name: French before German; the unticked default comes last.
    EXPECT_EQ(locales, (std::vector<std::string>{"fr", "de", "it"}));

    // German is already ticked, so making it the default adds nothing: the result is "fr", "de"
    // and not "fr", "de", "de".
    SelectDefault("de");
    locales.clear();
    for (auto* l : W().GetLocalePage()->GetUsedLanguages())
        locales.push_back(l->GetLocale());
    EXPECT_EQ(locales, (std::vector<std::string>{"fr", "de"}));
}

TEST_F(FirstRunWizardTest, ProfilesActivateTheBaseSetAndTheirTechnicalFields)
{
    const std::vector<std::string> none;
    const std::vector<std::string> skilledFilm = {"MetadataTechnicalId", "MetadataTechnicalSize",
                                                  "MetadataTechnicalCamera", "MetadataTechnicalPriorSize",
                                                  "MetadataTechnicalPriorFilename"};
    // The rows run one after another on the same wizard and stores, with no reset between them, so
    // each call must also switch off what an earlier row switched on. From {1, 2} to {2, 0}, for
    // example, "MetadataTechnicalPriorSize" has to go off again while the camera field stays on.
    const struct {
        int level;
        int camera;
        std::vector<std::string> technical;
    } cases[] = {
        {0, 0, none},
        {0, 1, {"MetadataTechnicalPriorSize"}},
        {0, 2, {"MetadataTechnicalPriorSize", "MetadataTechnicalCamera"}},
        {1, 0, {"MetadataTechnicalId", "MetadataTechnicalSize"}},
        {1, 1, {"MetadataTechnicalId", "MetadataTechnicalSize", "MetadataTechnicalPriorSize"}},
        {1, 2, {"MetadataTechnicalId", "MetadataTechnicalSize", "MetadataTechnicalPriorSize", "MetadataTechnicalCamera"}},
        {2, 0, {"MetadataTechnicalId", "MetadataTechnicalSize", "MetadataTechnicalCamera"}},
        {2, 1, skilledFilm},
        {2, 2, skilledFilm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", camera " + std::to_string(c.camera));
        W().SetUserLevel(c.level);
        W().SetCameraType(c.camera);
        EXPECT_TRUE(W().ApplySettings());
        Names expected = BaseSet;
        // The category entry is expected only together with at least one of its fields; at level 0
        // with camera 0 the whole "Technical" category must be inactive.
        if (!c.technical.empty())
            expected.insert({"Technical", ""});
        for (const std::string& f : c.technical)
            expected.insert({"Technical", f});
        EXPECT_EQ(ActiveDefinitions(), expected);
    }
}

TEST_F(FirstRunWizardTest, FinishStoresEverythingAndNothingBeforeIt)
{
    auto& config = QN::XercesConfigurationFile::Instance();
    // Copies of the state before the wizard runs, to compare with once all pages have been passed
    // but Finish has not been pressed.
    const std::string repository = config.GetString("RepositoryPath");
    const Names activeBefore = ActiveDefinitions();
    const std::set<std::string> localesBefore = ActiveLocales();
    RecordingPanel panel;

    GoToLocalePage();
    TreeItem("fr")->setCheckState(0, Qt::Checked);
    SelectDefault("de");
    // The collection folder was created on leaving the storage page, yet its path and all other
    // choices must still be held by the wizard alone.
    EXPECT_EQ(config.GetString("RepositoryPath"), repository);
    EXPECT_EQ(config.GetString("DefaultLocale"), "en");
    EXPECT_EQ(ActiveDefinitions(), activeBefore);
    EXPECT_EQ(ActiveLocales(), localesBefore);
    EXPECT_FALSE(QN::XercesDataElementManager::Instance().IsModified());
    EXPECT_EQ(panel.refreshes, 0);

    W().button(QWizard::FinishButton)->click();
    EXPECT_EQ(W().result(), QNFirstRunWizard::FinishId);
    EXPECT_FALSE(W().isVisible());
    EXPECT_EQ(config.GetString("RepositoryPath"), (Dir() / "Collection").string());
    EXPECT_EQ(config.GetString("DefaultLocale"), "de");
    // The active languages are replaced, not extended: "fr" was ticked, "de" comes in as the
    // default without a tick, and every other language is off.
    EXPECT_EQ(ActiveLocales(), (std::set<std::string>{"de", "fr"}));
    // Camera type and user level were left at their presets, 0 and 0, which add no technical
    // fields.
    EXPECT_EQ(ActiveDefinitions(), BaseSet);
    EXPECT_EQ(panel.refreshes, 1);

    // The flags reach the file when the manager saves.
    ASSERT_TRUE(QN::XercesDataElementManager::Instance().IsModified());
    QN::XercesDataElementManager::Instance().Save();
    // Dropping the instance makes the next access load the saved file, so the two checks below see
    // what was written and not what was in memory.
    QN::XercesDataElementManager::ResetInstance();
    EXPECT_EQ(ActiveDefinitions(), BaseSet);
    EXPECT_EQ(ActiveLocales(), (std::set<std::string>{"de", "fr"}));
}

// Finish without a language of the file to make the default (the page never filled and
// "DefaultLocale" unknown) leaves the languages and "DefaultLocale" alone instead of
// switching every language off.
TEST_F(FirstRunWizardTest, UnknownDefaultLanguageLeavesTheLanguagesAlone)
{
    // Has to precede the first W(): Edit() also resets the stores, so the wizard is then built on
    // the changed file.
    Edit("QNConfiguration.xml", "<DefaultLocale>en</DefaultLocale>", "<DefaultLocale>zz</DefaultLocale>");
    const std::set<std::string> before = ActiveLocales();
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(W().ApplySettings());
    EXPECT_EQ(ActiveLocales(), before);
    EXPECT_EQ(QN::XercesConfigurationFile::Instance().GetString("DefaultLocale"), "zz");
    // The definitions are still applied; only the language part is skipped.
    EXPECT_EQ(ActiveDefinitions(), BaseSet);
}

TEST_F(FirstRunWizardTest, ModalRunEndsWithTheFinishCode)
{
    const fs::path folder = Dir() / "Pictures";
    int result = 0;
    // exec() blocks, so the steps are queued beforehand and run inside its event loop. The wizard
    // is the timer's context object, so the call is dropped if the wizard is destroyed first.
    QTimer::singleShot(0, &W(), [&] {
        W().GetStoragePage()->GetFolderEdit()->setText(QString::fromStdString(folder.string()));
        W().next();
        W().next();
        W().next();
        W().button(QWizard::FinishButton)->click();
    });
    // Whatever happens above, the run ends.
    QTimer::singleShot(5000, &W(), [&] { W().reject(); });
    // Finish normally ends this long before the five-second timer is due; the timer then goes away
    // with the wizard at the end of the test.
    result = W().exec();
    EXPECT_EQ(result, QNFirstRunWizard::FinishId);
    EXPECT_TRUE(fs::is_directory(folder));
}

} // namespace
