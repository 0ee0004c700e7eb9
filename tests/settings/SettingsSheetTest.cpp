// The settings sheet over its property-sheet base, and the data fields, slideshow, languages,
// file format, fonts and advanced pages, against a temporary profile.

#include "SettingsFixture.h"

#include "xml/XercesUserFile.h"

#include "model/definitions/FieldDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "controls/ControlId.h"
#include "settings/QNCompressionQualityDialog.h"
#include "settings/QNAdvancedSettingsPage.h"
#include "settings/QNFieldsSettingsPage.h"
#include "settings/QNFontsSettingsPage.h"
#include "settings/QNFormatSettingsPage.h"
#include "settings/QNLanguagesSettingsPage.h"
#include "tray/QNRefreshablePanel.h"
#include "settings/QNSlideshowSettingsPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <regex>
#include <set>

namespace {

using QNSettingsTest::Label;
using QNSettingsTest::SettingsFixture;

// Drives the settings sheet as a user would and checks what reaches the stores. A test prepares
// the profile files or the stores, opens a sheet, activates a page so that its controls exist,
// changes them and presses OK, Apply or Cancel. It then reads the configuration, user and data
// element stores, the counters of the fixture's hooks, and in places the files themselves. Edits
// to a file have to come before the first use of its store, because a loaded store does not look
// at the file again until it is reset. FakePanel serves the two tests of RunModal.
class SettingsSheetTest : public SettingsFixture {
protected:
    // A sheet shown (not modally): the first page exists, the others wait for their tab.
    std::unique_ptr<QNSettingsSheet> OpenSheet()
    {
        auto sheet = std::make_unique<QNSettingsSheet>();
        sheet->show();
        return sheet;
    }

    // Finds a control by its id on a page that has already been created. It returns a value, so it
    // can't use ASSERT_NE, which needs a void function: a wrong id is reported here, and the null
    // pointer still goes back to the caller.
    template <class T>
    static T* Control(QWidget* page, int id)
    {
        T* control = ControlId::Find<T>(page, id);
        EXPECT_NE(control, nullptr) << "control " << id;
        return control;
    }

    // Imitates a choice made by the user. setCurrentIndex alone does not emit activated, which Qt
    // keeps for user actions, so the signal is sent by hand. It is sent even when the index stays
    // the same, which the font test relies on.
    static void Choose(QComboBox* box, int index)
    {
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // Asks for the store on every call instead of keeping a reference, so after ResetInstance the
    // result comes from the file. A set makes the comparison independent of the order of the
    // definitions.
    static std::set<std::string> ActiveLocales()
    {
        std::set<std::string> locales;
        for (LanguageDefinition* l : XercesDataElementManager::Instance().Languages()) {
            if (l->IsActive())
                locales.insert(l->GetLocale());
        }
        return locales;
    }
};

// A panel that reports unsaved edits until asked, and counts the calls.
class FakePanel : public QNRefreshablePanel {
public:
    // The panel is registered for exactly as long as it lives. Without the destructor's call, the
    // list would keep a pointer to an object on the stack of a finished test.
    FakePanel() { RegisterPanel(this); }
    ~FakePanel() override { UnregisterPanel(this); }
    bool IsUnchanged() override { return !dirty; }
    void ConfirmSave() override
    {
        ++confirms;
        dirty = false;
        // Looks for a modal window at the moment of the question; a non-null result means that the
        // sheet was already open.
        sheetExisted = QApplication::activeModalWidget() != nullptr;
    }
    void Refresh() override { ++refreshes; }
    // Saving goes through ConfirmSave, so confirms counts that path too. Refusing leaves dirty set
    // and returns false, which tells the caller to stop.
    bool ConfirmSaveOrKeep() override
    {
        if (!cancel) {
            ConfirmSave();
            return true;
        }
        ++cancels;
        return false;
    }

    bool dirty = true;
    bool cancel = false;  // the answer Cancel (Escape) to the save question
    int cancels = 0;
    bool sheetExisted = false;
    int confirms = 0;
    int refreshes = 0;
};

TEST_F(SettingsSheetTest, EightPagesInTabOrderWithLabelledButtons)
{
    auto sheet = OpenSheet();
    EXPECT_EQ(sheet->windowTitle().toStdString(), Label("UIDialogSettingsCaption"));
    ASSERT_EQ(sheet->PageCount(), 8);
    const char* titles[] = {"UISettingsFieldsCaption", "UISettingsGroupsCaption", "UISettingsSlideshowCaption",
                            "UISettingsLocalesCaption", "UISettingsFormatCaption", "UISettingsFonts",
                            "UISettingsAdvancedCaption", "UISettingsAddressesCaption"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(sheet->GetPage(i)->Title().toStdString(), Label(titles[i])) << i;
    EXPECT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_TRUE(sheet->FieldsPage()->IsCreated());
    // Showing the sheet creates the first page only. The others have not loaded their values,
    // which is why OK can leave those settings alone.
    for (int i = 1; i < 8; ++i)
        EXPECT_FALSE(sheet->GetPage(i)->IsCreated()) << i;
    EXPECT_EQ(sheet->Button(QNPropertySheet::Ok)->text().toStdString(), Label("UIDialogOK"));
    EXPECT_EQ(sheet->Button(QNPropertySheet::Cancel)->text().toStdString(), Label("UIDialogCancel"));
    EXPECT_EQ(sheet->Button(QNPropertySheet::Apply)->text().toStdString(), Label("UIDialogApply"));
    EXPECT_FALSE(sheet->Button(QNPropertySheet::Apply)->isEnabled());
    EXPECT_TRUE(sheet->Button(QNPropertySheet::Help)->isHidden());
}

// OK at once writes the data fields page only: every other stored value stays, even values
// that the other pages would rewrite (an unmatched conversion, a 20-day interval, an inactive
// default language).
TEST_F(SettingsSheetTest, OkWithOnlyTheFieldsPageShownWritesOnlyThatPage)
{
    // With its page opened, OK would turn this value into "Not set", as image/tiff is no entry of
    // the BMP box, and the interval of 20 into 15. Both must survive here because those pages are
    // never created.
    Edit("QNConfiguration.xml", "<ConvertBMP>image/png</ConvertBMP>", "<ConvertBMP>image/tiff</ConvertBMP>");
    Edit("QNUser.xml", "<UpdateCheckInterval>15<", "<UpdateCheckInterval>20<");
    Edit("QNDataElements.xml", "<Language Active=\"true\" DBCode=\"38\" Locale=\"en\"",
         "<Language Active=\"false\" DBCode=\"38\" Locale=\"en\"");
    // An inactive category with active shown fields is shown ticked and becomes active.
    Edit("QNDataElements.xml",
         "Category=\"General\" Label=\"MetadataCategoryGeneral\" FieldType=\"\" Active=\"true\"",
         "Category=\"General\" Label=\"MetadataCategoryGeneral\" FieldType=\"\" Active=\"false\"");

    auto sheet = OpenSheet();
    sheet->PressButton(QNPropertySheet::Ok);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_FALSE(sheet->isVisible());

    EXPECT_TRUE(XercesDataElementManager::Instance().CategoryByName("General")->IsActive());
    EXPECT_FALSE(XercesDataElementManager::Instance().LanguageByLocale("en")->IsActive());
    EXPECT_FALSE(XercesConfigurationFile::Instance().IsModified());
    EXPECT_FALSE(XercesUserFile::Instance().IsModified());
    EXPECT_EQ(XercesConfigurationFile::Instance().GetString("ConvertBMP"), "image/tiff");
    EXPECT_EQ(XercesUserFile::Instance().GetInt("UpdateCheckInterval"), 20);
    // Nothing was clicked, yet one rebuild is due: writing the ticks as shown turned General from
    // inactive to active.
    EXPECT_EQ(treeRebuilds, 1);
    EXPECT_EQ(templateRefreshes, 1);
    EXPECT_EQ(fontReapplies, 0);
}

// OK with nothing changed leaves the catalogue entry's tree as it is (a rebuild folds it); a
// tick changed on the fields page rebuilds it once.
TEST_F(SettingsSheetTest, OkRebuildsTheEntryTreeOnlyAfterAFieldChange)
{
    {
        // The inner block destroys the first sheet before the second one opens. The counters run
        // on through the whole test, so the zero here means that the single rebuild at the end
        // belongs to the second sheet.
        auto sheet = OpenSheet();
        sheet->PressButton(QNPropertySheet::Ok);
        EXPECT_EQ(sheet->result(), QDialog::Accepted);
        EXPECT_EQ(treeRebuilds, 0);
        EXPECT_EQ(templateRefreshes, 0);
    }
    auto sheet = OpenSheet();
    QTreeWidget* tree = sheet->FieldsPage()->Tree();
    ASSERT_NE(tree, nullptr);
    // The path is root, first category, first field, so the shipped profile must have a shown
    // category with at least one shown field in first place.
    QTreeWidgetItem* field = tree->topLevelItem(0)->child(0)->child(0);
    ASSERT_NE(field, nullptr);
    // Flips whatever state the field has, so the test does not depend on whether the shipped
    // profile has it active.
    field->setCheckState(0, field->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    sheet->PressButton(QNPropertySheet::Ok);
    EXPECT_EQ(treeRebuilds, 1);
}

TEST_F(SettingsSheetTest, ApplyThenCancelKeepsTheAppliedValues)
{
    auto sheet = OpenSheet();
    ASSERT_TRUE(sheet->SetActivePage(sheet->AdvancedPage()));
    ASSERT_TRUE(sheet->AdvancedPage()->IsCreated());
    auto* mode = Control<QCheckBox>(sheet->AdvancedPage(), QNAdvancedSettingsPage::AdvancedModeId);
    ASSERT_FALSE(mode->isChecked());
    mode->click();
    EXPECT_TRUE(sheet->Button(QNPropertySheet::Apply)->isEnabled());
    // Apply writes to the store and keeps the sheet open, so from here on the ticked state is the
    // stored one.
    sheet->PressButton(QNPropertySheet::Apply);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(sheet->Button(QNPropertySheet::Apply)->isEnabled());
    EXPECT_TRUE(XercesConfigurationFile::Instance().GetBool("AdvancedMode"));

    // Clears the box again after Apply. Cancel has to drop this second change only, so the store
    // must still say true, not the false that the box shows.
    mode->click();
    sheet->PressButton(QNPropertySheet::Cancel);
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_TRUE(XercesConfigurationFile::Instance().GetBool("AdvancedMode"));
}

// The Settings command's entry point: the save question before the sheet shows, every panel
// refreshed after it closed, also after Cancel.
TEST_F(SettingsSheetTest, RunModalSettlesEditsFirstAndRefreshesThePanelsAfterCancel)
{
    FakePanel panel;
    // RunModal does not return until the sheet closes, so the press on Cancel is queued
    // beforehand. The timer fires once the sheet's own event loop runs, when the sheet is the
    // active modal widget.
    QTimer::singleShot(0, [] {
        if (auto* sheet = qobject_cast<QNPropertySheet*>(QApplication::activeModalWidget()))
            sheet->PressButton(QNPropertySheet::Cancel);
    });
    EXPECT_EQ(QNSettingsSheet::RunModal(nullptr), QDialog::Rejected);
    // The panel starts dirty, so it is asked, and one question settles it. The fake shows no box
    // of its own, which is why no prompt may be recorded either.
    EXPECT_EQ(panel.confirms, 1);
    EXPECT_FALSE(panel.sheetExisted);  // asked before the sheet was shown
    EXPECT_EQ(panel.refreshes, 1);
    EXPECT_TRUE(prompts.empty());
}

// Cancel (Escape) on the save question keeps the edits: no sheet opens, nothing is refreshed.
TEST_F(SettingsSheetTest, RunModalCancelledAtTheSaveQuestionKeepsTheEditsAndOpensNoSheet)
{
    FakePanel panel;
    panel.cancel = true;
    bool sheetShown = false;
    // A guard against hanging: if a sheet did open, the poll would note it and cancel it, and the
    // test would fail on sheetShown instead of waiting for ever. It repeats because the moment at
    // which such a sheet would appear is not known.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* sheet = qobject_cast<QNPropertySheet*>(QApplication::activeModalWidget())) {
            sheetShown = true;
            sheet->PressButton(QNPropertySheet::Cancel);
        }
    });
    poll.start(10);
    // The result is the same as for a cancelled sheet, so the return value alone can't tell the
    // two cases apart; the flag and the panel's counters do.
    EXPECT_EQ(QNSettingsSheet::RunModal(nullptr), QDialog::Rejected);
    EXPECT_FALSE(sheetShown);
    EXPECT_EQ(panel.cancels, 1);
    EXPECT_EQ(panel.confirms, 0);
    EXPECT_TRUE(panel.dirty);
    EXPECT_EQ(panel.refreshes, 0);
}

TEST_F(SettingsSheetTest, FieldsTreeShowsCategoriesByViewOrSearchAndTicksThem)
{
    // Rights: neither View nor Search: not shown, keeps its flags. Technical: inactive, but its
    // shown fields are active.
    Edit("QNDataElements.xml",
         "Category=\"Technical\" Label=\"MetadataCategoryTechnical\" FieldType=\"\" Active=\"true\"",
         "Category=\"Technical\" Label=\"MetadataCategoryTechnical\" FieldType=\"\" Active=\"false\"");
    // Loads the definitions, so it has to follow the edit above. The reference is good for the
    // whole test because nothing resets the store before the end.
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    auto sheet = OpenSheet();
    QTreeWidget* tree = sheet->FieldsPage()->Tree();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0).toStdString(), Label("UISettingsFields"));
    EXPECT_EQ(QNFieldsSettingsPage::Definition(root), nullptr);
    EXPECT_TRUE(root->isExpanded());

    // The expected categories, built from the definitions by the rule for the tree: not "NotSet",
    // and either View or Search. Their order counts as well, since child i of the root must carry
    // the very same definition object as entry i.
    std::vector<FieldDefinition*> shown;
    for (FieldDefinition* c : definitions.Definitions()) {
        if (c->GetCategory() != "NotSet" && (c->IsView() || c->IsSearch()))
            shown.push_back(c);
    }
    ASSERT_EQ(root->childCount(), static_cast<int>(shown.size()));
    for (int i = 0; i < root->childCount(); ++i) {
        QTreeWidgetItem* item = root->child(i);
        FieldDefinition* category = QNFieldsSettingsPage::Definition(item);
        ASSERT_EQ(category, shown[static_cast<size_t>(i)]);
        // Fields are held to a stricter rule than categories: only View counts. A category that is
        // shown because of Search alone can therefore have fewer children than fields, or none.
        int viewFields = 0;
        for (FieldDefinition* f : *definitions.FieldsOfCategory(category))
            viewFields += f->IsView() ? 1 : 0;
        EXPECT_EQ(item->childCount(), viewFields) << category->GetCategory();
        for (int j = 0; j < item->childCount(); ++j) {
            FieldDefinition* field = QNFieldsSettingsPage::Definition(item->child(j));
            EXPECT_EQ(item->child(j)->checkState(0) == Qt::Checked, field->IsActive());
        }
    }
    EXPECT_EQ(root->checkState(0), Qt::Checked);
    EXPECT_EQ(root->child(0)->checkState(0), Qt::Checked);  // Technical
    // The tick and the flag differ here. The tick follows the active fields below the category,
    // while the stored flag stays false until OK writes what the tree shows.
    EXPECT_FALSE(definitions.CategoryByName("Technical")->IsActive());

    // Ticks changed without a click are written as shown at OK, and only then.
    root->child(0)->child(0)->setCheckState(0, Qt::Unchecked);
    FieldDefinition* firstField = QNFieldsSettingsPage::Definition(root->child(0)->child(0));
    EXPECT_TRUE(firstField->IsActive());
    EXPECT_EQ(root->child(0)->checkState(0), Qt::Checked);  // no propagation
    sheet->PressButton(QNPropertySheet::Ok);
    // OK takes each tick as it stands. The cleared field becomes inactive, and Technical, still
    // ticked although one of its fields is not, becomes active.
    EXPECT_FALSE(firstField->IsActive());
    EXPECT_TRUE(definitions.CategoryByName("Technical")->IsActive());
}

// Clicks on check boxes: the root sets everything below it; a field's click makes its category
// follow at once (kept after Cancel); a click on the text marks the page modified only.
TEST_F(SettingsSheetTest, FieldsTreeClicksPropagate)
{
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    auto sheet = OpenSheet();
    QTreeWidget* tree = sheet->FieldsPage()->Tree();
    // Makes the tree tall enough for the rows to be clicked to lie inside the viewport, since the
    // clicks are sent to positions and not to items.
    tree->resize(400, 2000);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QTreeWidgetItem* category = root->child(0);
    // Rows under a collapsed item have no rectangle to click. The events are processed afterwards
    // so that the layout is settled before any position is measured.
    category->setExpanded(true);
    QApplication::processEvents();

    // Asks the style where it draws the check box within the item's row, so the click hits it
    // whatever style is in use. The feature flag is needed because the style reserves no place for
    // a check box on an item that does not announce one.
    auto checkPoint = [tree](QTreeWidgetItem* item) {
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.rect = tree->visualItemRect(item);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        return tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree).center();
    };
    // For a click on the text, the point lies 40 pixels to the right of the row's centre, well
    // away from the check box at its left end.
    auto click = [&](QTreeWidgetItem* item, bool onCheckBox) {
        const QPoint at = onCheckBox ? checkPoint(item) : tree->visualItemRect(item).center() + QPoint(40, 0);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    };

    click(root, false);
    EXPECT_EQ(root->checkState(0), Qt::Checked);
    EXPECT_TRUE(sheet->FieldsPage()->IsModified());
    EXPECT_TRUE(sheet->Button(QNPropertySheet::Apply)->isEnabled());

    click(root, true);
    // Has to be an ASSERT: the loops below only make sense once the click has really hit the
    // root's check box.
    ASSERT_EQ(root->checkState(0), Qt::Unchecked);
    for (int i = 0; i < root->childCount(); ++i) {
        EXPECT_EQ(root->child(i)->checkState(0), Qt::Unchecked);
        for (int j = 0; j < root->child(i)->childCount(); ++j)
            EXPECT_EQ(root->child(i)->child(j)->checkState(0), Qt::Unchecked);
    }
    FieldDefinition* categoryDefinition = QNFieldsSettingsPage::Definition(category);
    EXPECT_TRUE(categoryDefinition->IsActive());  // a category's flag follows field clicks only

    // Ticking one field of a clear category ticks the category and activates it at once.
    categoryDefinition->SetActive(false);
    click(category->child(1), true);
    EXPECT_EQ(category->child(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(category->checkState(0), Qt::Checked);
    EXPECT_TRUE(categoryDefinition->IsActive());
    EXPECT_EQ(root->checkState(0), Qt::Unchecked);  // a field's click leaves the root alone
    // Clearing it again clears the category and its flag, which Cancel does not undo.
    click(category->child(1), true);
    // The click on the root had cleared every other field, so this one was the only tick in the
    // category. One ticked field is enough to tick the category, and without it none is left.
    EXPECT_EQ(category->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(categoryDefinition->IsActive());
    sheet->PressButton(QNPropertySheet::Cancel);
    EXPECT_FALSE(definitions.CategoryByName(categoryDefinition->GetCategory())->IsActive());
    // Although the category's flag has changed, a cancelled sheet asks for no rebuild.
    EXPECT_EQ(treeRebuilds, 0);
}

TEST_F(SettingsSheetTest, ClearingAllLanguagesLeavesOnlyTheDefaultActive)
{
    // Adds two active languages to the shipped English, so that clearing them all really takes
    // something away. Both edits come before ActiveLocales, which loads the store.
    Edit("QNDataElements.xml", "Active=\"false\" DBCode=\"33\" Locale=\"de\"", "Active=\"true\" DBCode=\"33\" Locale=\"de\"");
    Edit("QNDataElements.xml", "Active=\"false\" DBCode=\"48\" Locale=\"fr\"", "Active=\"true\" DBCode=\"48\" Locale=\"fr\"");
    ASSERT_EQ(ActiveLocales(), (std::set<std::string>{"de", "en", "fr"}));

    auto sheet = OpenSheet();
    ASSERT_TRUE(sheet->SetActivePage(sheet->LanguagesPage()));
    QNLanguagesSettingsPage* page = sheet->LanguagesPage();
    auto* tree = Control<QTreeWidget>(page, QNLanguagesSettingsPage::TreeId);
    auto* defaultBox = Control<QComboBox>(page, QNLanguagesSettingsPage::DefaultBoxId);
    auto* uiBox = Control<QComboBox>(page, QNLanguagesSettingsPage::UILocaleBoxId);
    // Every language with a DBCode above 0, sorted; the interface box only those with UI support.
    EXPECT_EQ(tree->topLevelItemCount(), 183);
    EXPECT_EQ(defaultBox->count(), 183);
    EXPECT_EQ(uiBox->count(), 1);
    // Compares each row with the one before it, ignoring case. Equal names are allowed.
    for (int i = 1; i < tree->topLevelItemCount(); ++i)
        EXPECT_LE(QString::compare(tree->topLevelItem(i - 1)->text(0), tree->topLevelItem(i)->text(0), Qt::CaseInsensitive), 0);
    EXPECT_EQ(QNLanguagesSettingsPage::Language(defaultBox->currentData())->GetLocale(), "en");

    Control<QPushButton>(page, QNLanguagesSettingsPage::DeselectAllId)->click();
    EXPECT_TRUE(sheet->Button(QNPropertySheet::Apply)->isEnabled());
    // Clearing the ticks must not empty the default box, because its choice decides which language
    // stays active.
    EXPECT_EQ(defaultBox->currentIndex() >= 0, true);
    // Three languages were active and no row is ticked now. Apply makes the default language
    // active again and has to show that in the tree, so exactly one tick, "en", is expected.
    sheet->PressButton(QNPropertySheet::Apply);
    // The forced default language shows ticked while the sheet stays open.
    int ticked = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->checkState(0) == Qt::Checked) {
            ++ticked;
            EXPECT_EQ(QNLanguagesSettingsPage::Language(tree->topLevelItem(i)->data(0, Qt::UserRole))->GetLocale(), "en");
        }
    }
    EXPECT_EQ(ticked, 1);
    sheet->PressButton(QNPropertySheet::Ok);

    // In the file as well, once the definitions are written.
    XercesDataElementManager::Instance().Save();
    // Drops the loaded definitions so that the next call reads the saved file. Without this,
    // ActiveLocales would only repeat what is in memory.
    XercesDataElementManager::ResetInstance();
    EXPECT_EQ(ActiveLocales(), (std::set<std::string>{"en"}));
    // The entry with DBCode 0 is in neither the tree nor the boxes, but it must still come through
    // saving and loading.
    EXPECT_TRUE(XercesDataElementManager::Instance().LanguageByLocale("NotSet")->GetDBCode() == 0);
}

TEST_F(SettingsSheetTest, LanguageChoicesAreWrittenAndTheDefaultBecomesActive)
{
    // German with UI support and no UILocale of its own; the stored UILocale names nothing.
    Edit("QNDataElements.xml", "DBCode=\"33\" Locale=\"de\" UISupport=\"false\"", "DBCode=\"33\" Locale=\"de\" UISupport=\"true\"");
    Edit("QNConfiguration.xml", "<UILocale>en</UILocale>", "<UILocale>zz</UILocale>");
    auto sheet = OpenSheet();
    sheet->SetActivePage(sheet->LanguagesPage());
    QNLanguagesSettingsPage* page = sheet->LanguagesPage();
    auto* uiBox = Control<QComboBox>(page, QNLanguagesSettingsPage::UILocaleBoxId);
    auto* defaultBox = Control<QComboBox>(page, QNLanguagesSettingsPage::DefaultBoxId);
    ASSERT_EQ(uiBox->count(), 2);
    EXPECT_EQ(uiBox->currentIndex(), 0);  // no entry for "zz": the first one
    // Each entry carries the address of its language definition as a number, so the search needs
    // the same type and the same loaded object. Resetting the store while the sheet is open would
    // leave the boxes with stale addresses.
    const int german = uiBox->findData(QVariant::fromValue<quintptr>(
        reinterpret_cast<quintptr>(XercesDataElementManager::Instance().LanguageByLocale("de"))));
    ASSERT_GE(german, 0);
    Choose(uiBox, german);
    // Looks the language up by its text because the two boxes differ in content: the index found
    // in the short interface box means another language in the default box.
    Choose(defaultBox, defaultBox->findText(uiBox->itemText(german)));
    sheet->PressButton(QNPropertySheet::Ok);
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    EXPECT_EQ(configuration.GetString("UILocale"), "de");
    EXPECT_EQ(configuration.GetString("UsedUILocale"), "de");
    EXPECT_EQ(configuration.GetString("DefaultLocale"), "de");
    // Nobody ticked German. It becomes active because it was chosen as the default language, and
    // English keeps its tick.
    EXPECT_EQ(ActiveLocales(), (std::set<std::string>{"de", "en"}));
}

// Definitions without any offered language: the page shows empty boxes and OK writes nothing.
TEST_F(SettingsSheetTest, LanguagesPageWithoutOfferedLanguages)
{
    // Only the not-set language (DBCode 0) stays.
    const std::regex offered(R"re(\s*<Language Active="[a-z]+" DBCode="[1-9][0-9]*"[^>]*/>)re");
    // The pattern asks for a DBCode that starts with 1 to 9, so the entry with 0 does not match.
    // The white space before an element goes with it.
    const std::string text = std::regex_replace(Read("QNDataElements.xml"), offered, "");
    QNTest::WriteFile(File("QNDataElements.xml"), text);
    // Also checks the pattern: if the attributes in the file came in another order, nothing would
    // be removed and the test would stop here instead of passing for the wrong reason.
    ASSERT_EQ(XercesDataElementManager::Instance().Languages().size(), 1u);

    auto sheet = OpenSheet();
    sheet->SetActivePage(sheet->LanguagesPage());
    EXPECT_EQ(Control<QComboBox>(sheet->LanguagesPage(), QNLanguagesSettingsPage::DefaultBoxId)->count(), 0);
    EXPECT_EQ(Control<QComboBox>(sheet->LanguagesPage(), QNLanguagesSettingsPage::UILocaleBoxId)->count(), 0);
    // Ticking all rows of an empty tree must do no harm. At OK neither box has a current entry, so
    // the stored locales have to stay as they are instead of being overwritten.
    Control<QPushButton>(sheet->LanguagesPage(), QNLanguagesSettingsPage::SelectAllId)->click();
    sheet->PressButton(QNPropertySheet::Ok);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_FALSE(XercesConfigurationFile::Instance().IsModified());
    EXPECT_TRUE(prompts.empty());
}

// Showing the page and pressing OK rewrites the three Convert keys; a value that matches no
// entry of its box becomes that box's first entry.
TEST_F(SettingsSheetTest, ConvertKeysRewrittenWithUnmatchedValuesReplacedByTheFirstEntry)
{
    // The three stored values, followed by what each must be after OK.
    struct Case {
        const char* bmp;
        const char* tiff;
        const char* scanner;
        const char* bmpAfter;
        const char* tiffAfter;
        const char* scannerAfter;
    };
    // In the first row image/tiff is no entry of the BMP box and image/jpeg none of the TIFF box,
    // so both become "Not set". The scanner box does not offer "Not set", so that value becomes
    // its first entry, image/png. In the second row all three match and come back unchanged.
    const Case cases[] = {
        {"image/tiff", "image/jpeg", "Not set", "Not set", "Not set", "image/png"},
        {"image/jpeg", "image/png", "image/jpeg", "image/jpeg", "image/png", "image/jpeg"},
        {"", "bogus", "image/bmp", "Not set", "Not set", "image/png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bmp) + " " + c.tiff + " " + c.scanner);
        XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
        // Sets the values in the store, not in the file: it stays loaded from one case to the
        // next, so a later edit of the file would not be seen.
        configuration.SetString("ConvertBMP", c.bmp);
        configuration.SetString("ConvertTIFF", c.tiff);
        configuration.SetString("ConvertScanner", c.scanner);
        auto sheet = OpenSheet();
        sheet->SetActivePage(sheet->FormatPage());
        // Showing the page changes nothing: Apply stays disabled, and OK still writes what
        // the boxes show.
        EXPECT_FALSE(sheet->Button(QNPropertySheet::Apply)->isEnabled());
        sheet->PressButton(QNPropertySheet::Ok);
        EXPECT_EQ(configuration.GetString("ConvertBMP"), c.bmpAfter);
        EXPECT_EQ(configuration.GetString("ConvertTIFF"), c.tiffAfter);
        EXPECT_EQ(configuration.GetString("ConvertScanner"), c.scannerAfter);
    }
}

TEST_F(SettingsSheetTest, FormatOptionsFollowTheBmpChoiceAndSurviveCancel)
{
    // What the page passed to the options runner on one click.
    struct Call {
        int quality, compression;
        bool compressionAdjustable, qualityAdjustable;
    };
    std::vector<Call> calls;
    // Takes the place of the options dialog. Quality and compression are passed by reference both
    // ways, so the values received are recorded before they are overwritten, and true means that
    // the dialog was accepted. The runner is set for the class, not for one page, and refers to
    // the local calls, so it has to be removed before the test ends.
    QNFormatSettingsPage::SetOptionsRunner([&](QWidget*, int& quality, int& compression, bool canCompress, bool canSetQuality) {
        calls.push_back({quality, compression, canCompress, canSetQuality});
        quality = 3;
        compression = 9;
        return true;
    });
    XercesConfigurationFile::Instance().SetString("ConvertBMP", "Not set");
    auto sheet = OpenSheet();
    sheet->SetActivePage(sheet->FormatPage());
    QNFormatSettingsPage* page = sheet->FormatPage();
    auto* bmp = Control<QComboBox>(page, QNFormatSettingsPage::BmpBoxId);
    auto* fileOptions = Control<QPushButton>(page, QNFormatSettingsPage::FileOptionsId);
    ASSERT_EQ(bmp->count(), 3);
    EXPECT_EQ(Control<QComboBox>(page, QNFormatSettingsPage::TiffBoxId)->count(), 2);
    EXPECT_EQ(Control<QComboBox>(page, QNFormatSettingsPage::ScannerBoxId)->count(), 2);
    // With "Not set" there is no target format, so there are no options to offer.
    EXPECT_FALSE(fileOptions->isEnabled());
    // Shown, not changed.
    EXPECT_FALSE(sheet->Button(QNPropertySheet::Apply)->isEnabled());

    Choose(bmp, 2);  // JPEG: quality adjustable, compression not
    EXPECT_TRUE(sheet->Button(QNPropertySheet::Apply)->isEnabled());
    ASSERT_TRUE(fileOptions->isEnabled());
    fileOptions->click();
    ASSERT_EQ(calls.size(), 1u);
    // The values in force before the runner changed anything; the 3 and 9 it returns are looked
    // for in the configuration next.
    EXPECT_EQ(calls[0].quality, 8);
    EXPECT_EQ(calls[0].compression, 6);
    EXPECT_FALSE(calls[0].compressionAdjustable);
    EXPECT_TRUE(calls[0].qualityAdjustable);
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    // An accepted options dialog is stored at once, without Apply or OK. That is why the values
    // outlive Cancel at the end of the test.
    EXPECT_EQ(configuration.GetInt("ImportFileQuality"), 3);
    EXPECT_EQ(configuration.GetInt("ImportFileCompression"), 9);

    Choose(bmp, 1);  // PNG: the opposite
    fileOptions->click();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[1].compressionAdjustable);
    EXPECT_FALSE(calls[1].qualityAdjustable);

    // The scanner button follows the scanner box (JPEG shipped) and its own keys.
    Control<QPushButton>(page, QNFormatSettingsPage::ScannerOptionsId)->click();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[2].qualityAdjustable);
    EXPECT_EQ(configuration.GetInt("ImportScannerQuality"), 3);

    sheet->PressButton(QNPropertySheet::Cancel);
    EXPECT_EQ(configuration.GetInt("ImportFileQuality"), 3);
    // The choice in the BMP box, unlike the options, waits for OK or Apply, so Cancel drops it.
    EXPECT_EQ(configuration.GetString("ConvertBMP"), "Not set");
    // Removes the runner, which would otherwise be called by later tests with a reference to a
    // vector that no longer exists.
    QNFormatSettingsPage::SetOptionsRunner({});
}

// Without a runner the Options button opens the compression and quality dialog itself.
TEST_F(SettingsSheetTest, FormatOptionsOpenTheCompressionQualityDialog)
{
    XercesConfigurationFile::Instance().SetString("ConvertBMP", "image/jpeg");
    auto sheet = OpenSheet();
    sheet->SetActivePage(sheet->FormatPage());
    // Starts as true so that the false expected below proves that the timer's function ran and
    // found the dialog.
    bool compressionEnabled = true;
    // Queued before the click, because the click does not return until the dialog closes.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QNCompressionQualityDialog*>(QApplication::activeModalWidget());
        // Inside a lambda, ASSERT leaves only the lambda. The test goes on and compressionEnabled
        // stays true, so the check after the click fails as well.
        ASSERT_NE(dialog, nullptr);
        compressionEnabled = dialog->CompressionSlider()->isEnabled();
        dialog->QualitySlider()->setValue(4);
        dialog->accept();
    });
    Control<QPushButton>(sheet->FormatPage(), QNFormatSettingsPage::FileOptionsId)->click();
    EXPECT_FALSE(compressionEnabled);
    EXPECT_EQ(XercesConfigurationFile::Instance().GetInt("ImportFileQuality"), 4);
    // JPEG does not let the compression be set, so accepting the dialog keeps the stored 6 beside
    // the new quality.
    EXPECT_EQ(XercesConfigurationFile::Instance().GetInt("ImportFileCompression"), 6);
}

TEST_F(SettingsSheetTest, UpdateIntervalOfTwentyShowsAndIsWrittenAsFifteen)
{
    Edit("QNUser.xml", "<UpdateCheckInterval>15<", "<UpdateCheckInterval>20<");
    Edit("QNUser.xml", "<UpdateCheck>false<", "<UpdateCheck>true<");
    auto sheet = OpenSheet();
    sheet->SetActivePage(sheet->AdvancedPage());
    QNAdvancedSettingsPage* page = sheet->AdvancedPage();
    // The stored 20 matches none of the interval buttons, so the page falls back to 15.
    EXPECT_TRUE(Control<QRadioButton>(page, QNAdvancedSettingsPage::Interval15Id)->isChecked());
    EXPECT_FALSE(Control<QRadioButton>(page, QNAdvancedSettingsPage::Interval30Id)->isChecked());
    EXPECT_FALSE(sheet->Button(QNPropertySheet::Apply)->isEnabled());
    sheet->PressButton(QNPropertySheet::Ok);
    // The fallback does not mark the page as modified, yet OK calls every created page, so 15
    // replaces the 20. If the page had not been opened, the 20 would have stayed.
    EXPECT_EQ(XercesUserFile::Instance().GetInt("UpdateCheckInterval"), 15);
    EXPECT_TRUE(XercesUserFile::Instance().GetBool("UpdateCheck"));
}

TEST_F(SettingsSheetTest, ClearingTheUpdateCheckDisablesTheIntervals)
{
    // The check has to be on at first, so that the interval buttons can be used and the later
    // click turns it off.
    Edit("QNUser.xml", "<UpdateCheck>false<", "<UpdateCheck>true<");
    auto sheet = OpenSheet();
    sheet->SetActivePage(sheet->AdvancedPage());
    QNAdvancedSettingsPage* page = sheet->AdvancedPage();
    auto* fifty = Control<QRadioButton>(page, QNAdvancedSettingsPage::Interval50Id);
    fifty->click();
    EXPECT_FALSE(sheet->Button(QNPropertySheet::Apply)->isEnabled());  // a choice marks nothing
    Control<QCheckBox>(page, QNAdvancedSettingsPage::UpdateCheckId)->click();
    EXPECT_FALSE(fifty->isEnabled());
    EXPECT_TRUE(sheet->Button(QNPropertySheet::Apply)->isEnabled());
    Control<QCheckBox>(page, QNAdvancedSettingsPage::SelectionStyleId)->click();
    sheet->PressButton(QNPropertySheet::Ok);
    EXPECT_FALSE(XercesUserFile::Instance().GetBool("UpdateCheck"));
    // The chosen interval is stored even though the check is off and its button is disabled, so it
    // is still there when the check is turned on again.
    EXPECT_EQ(XercesUserFile::Instance().GetInt("UpdateCheckInterval"), 50);
    EXPECT_FALSE(XercesConfigurationFile::Instance().GetBool("WindowsSelectionStyle"));
}

TEST_F(SettingsSheetTest, SlideshowDelayShownWithinItsRange)
{
    struct Case {
        int stored, shown;
    };
    // The shown range is 1 to 300, and the stored number is first cut to a signed 16-bit value. So
    // 65536 + 7 becomes 7, while 65535 becomes -1 and 32768 becomes -32768, both shown as 1. 32767
    // stays positive and is limited to 300; read as unsigned, 65535 would have given 300 too.
    for (const Case c : {Case{5, 5}, Case{0, 1}, Case{500, 300}, Case{65536 + 7, 7}, Case{-5, 1},
                         Case{-1, 1}, Case{65535, 1}, Case{32768, 1}, Case{32767, 300}}) {
        SCOPED_TRACE(c.stored);
        XercesConfigurationFile::Instance().SetInt("SlideshowDelay", c.stored);
        auto sheet = OpenSheet();
        sheet->SetActivePage(sheet->SlideshowPage());
        auto* delay = Control<QSpinBox>(sheet->SlideshowPage(), QNSlideshowSettingsPage::DelayId);
        EXPECT_EQ(delay->value(), c.shown);
        Control<QCheckBox>(sheet->SlideshowPage(), QNSlideshowSettingsPage::ShuffleId)->click();
        // A click on shuffle does not enable Apply, but OK still writes the box, together with the
        // corrected delay.
        EXPECT_FALSE(sheet->Button(QNPropertySheet::Apply)->isEnabled());
        sheet->PressButton(QNPropertySheet::Ok);
        EXPECT_EQ(XercesConfigurationFile::Instance().GetInt("SlideshowDelay"), c.shown);
        EXPECT_TRUE(XercesConfigurationFile::Instance().GetBool("SlideshowShuffle"));
        // The store lives on through the loop and the click only flips the box. Without this
        // reset, the second case would start ticked and its click would turn shuffle off.
        XercesConfigurationFile::Instance().SetBool("SlideshowShuffle", false);
    }
}

TEST_F(SettingsSheetTest, FontBoxesSelectByPrefixAndKeepFacesThatAreNotInstalled)
{
    // A fixed list makes the test independent of the fonts on the machine. It is out of order so
    // that "Carlito" in first place shows that the box sorts. The source is set for the class, so
    // the test clears it at the end.
    QNFontsSettingsPage::SetFamilySource([] {
        return QStringList{"DejaVu Sans Mono", "Zeta", "DejaVu Sans", "Carlito"};
    });
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    configuration.SetString("DefaultFont", "dejavu sans");
    configuration.SetString("CaptionFont", "Missing Face");
    auto sheet = OpenSheet();
    sheet->SetActivePage(sheet->FontsPage());
    auto* defaultBox = Control<QComboBox>(sheet->FontsPage(), QNFontsSettingsPage::DefaultFontId);
    auto* captionBox = Control<QComboBox>(sheet->FontsPage(), QNFontsSettingsPage::CaptionFontId);
    ASSERT_EQ(defaultBox->count(), 4);
    EXPECT_EQ(defaultBox->itemText(0), "Carlito");
    // "dejavu sans" is, apart from case, the start of two faces. In the sorted box the shorter
    // "DejaVu Sans" comes before "DejaVu Sans Mono", so it is the one selected.
    EXPECT_EQ(defaultBox->currentText(), "DejaVu Sans");
    // A stored face that is not in the list selects nothing. The empty selection is what later
    // tells Apply to leave the stored name alone.
    EXPECT_EQ(captionBox->currentIndex(), -1);
    EXPECT_FALSE(sheet->Button(QNPropertySheet::Apply)->isEnabled());
    Choose(defaultBox, defaultBox->currentIndex());  // the user's choice marks the page
    ASSERT_TRUE(sheet->Button(QNPropertySheet::Apply)->isEnabled());

    sheet->PressButton(QNPropertySheet::Apply);
    EXPECT_EQ(configuration.GetString("DefaultFont"), "DejaVu Sans");
    EXPECT_EQ(configuration.GetString("CaptionFont"), "Missing Face");
    EXPECT_EQ(fontReapplies, 0);  // the fonts follow when the sheet closes
    // Changes the boxes only. The caption box now shows a listed face, but Cancel follows, so
    // "Missing Face" stays stored.
    sheet->FontsPage()->OnRestoreDefaults();
    EXPECT_EQ(captionBox->currentText(), "DejaVu Sans");
    sheet->PressButton(QNPropertySheet::Cancel);
    EXPECT_EQ(configuration.GetString("CaptionFont"), "Missing Face");
    // Apply has replaced "dejavu sans" by "DejaVu Sans"; a difference in case alone does not count
    // as another face.
    EXPECT_EQ(fontReapplies, 0);  // the face shown is the one stored: no window is rebuilt
    QNFontsSettingsPage::SetFamilySource({});
}

// The Fonts tab visited and OK with nothing changed rebuilds no window (the views, and with
// them the tray's selection, stay); another face rebuilds them once when the sheet closes.
TEST_F(SettingsSheetTest, FontsAreReappliedOnlyWhenAFaceChanged)
{
    QNFontsSettingsPage::SetFamilySource([] { return QStringList{"DejaVu Sans", "Carlito"}; });
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    // Both faces are in the list with the same spelling, so the boxes show exactly what is stored
    // and the first OK has nothing to change.
    configuration.SetString("DefaultFont", "DejaVu Sans");
    configuration.SetString("CaptionFont", "Carlito");
    {
        auto sheet = OpenSheet();
        sheet->SetActivePage(sheet->FontsPage());
        sheet->PressButton(QNPropertySheet::Ok);
    }
    EXPECT_EQ(fontReapplies, 0);
    {
        auto sheet = OpenSheet();
        sheet->SetActivePage(sheet->FontsPage());
        auto* captionBox = Control<QComboBox>(sheet->FontsPage(), QNFontsSettingsPage::CaptionFontId);
        Choose(captionBox, captionBox->findText("DejaVu Sans"));
        sheet->PressButton(QNPropertySheet::Ok);
    }
    EXPECT_EQ(configuration.GetString("CaptionFont"), "DejaVu Sans");
    // Counts both sheets: the first added nothing, and the second adds one call for its changed
    // caption face.
    EXPECT_EQ(fontReapplies, 1);
    QNFontsSettingsPage::SetFamilySource({});
}

TEST_F(SettingsSheetTest, NoFontFamiliesAtAll)
{
    // With no families the boxes stay empty. Restoring the defaults then finds no face to select,
    // and OK must keep the stored names and raise no message.
    QNFontsSettingsPage::SetFamilySource([] { return QStringList{}; });
    auto sheet = OpenSheet();
    sheet->SetActivePage(sheet->FontsPage());
    sheet->FontsPage()->OnRestoreDefaults();
    sheet->PressButton(QNPropertySheet::Ok);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_FALSE(XercesConfigurationFile::Instance().IsModified());
    EXPECT_TRUE(prompts.empty());
    QNFontsSettingsPage::SetFamilySource({});
}

} // namespace

TEST_F(SettingsSheetTest, TheDescriptionsBoxShowsAndWritesTheImportSetting)
{
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    // Runs with both stored values, so a box that ignored the setting would fail in one of the two
    // rounds.
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored);
        configuration.SetBool("ImportFileMetadata", stored);
        auto sheet = OpenSheet();
        sheet->SetActivePage(sheet->FormatPage());
        auto* box = ControlId::Find<QCheckBox>(sheet->FormatPage(), QNFormatSettingsPage::DescriptionsBoxId);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->isChecked(), stored);
        EXPECT_FALSE(sheet->Button(QNPropertySheet::Apply)->isEnabled());
        // Flips the box, so the value written is the opposite of the stored one. Unlike the
        // shuffle box, this one enables Apply.
        box->click();
        EXPECT_TRUE(sheet->Button(QNPropertySheet::Apply)->isEnabled());
        sheet->PressButton(QNPropertySheet::Ok);
        EXPECT_EQ(configuration.GetBool("ImportFileMetadata"), !stored);
    }
}

// OK writes what the pages stored into the profile's files at once: a run killed later keeps
// the settings.
TEST_F(SettingsSheetTest, OkWritesTheSettingsToTheirFiles)
{
    auto sheet = OpenSheet();
    // Puts a value into the store that is not set through the sheet. Finding it in the file
    // afterwards shows that OK saves the whole user store and not just what a page has changed.
    XercesUserFile::Instance().SetString("LastUpdateDate", "2021-03-04");
    // Makes sure that setting the value changed memory only, so that its later appearance in the
    // file is due to OK.
    ASSERT_EQ(Read("QNUser.xml").find("2021-03-04"), std::string::npos);
    sheet->PressButton(QNPropertySheet::Ok);
    EXPECT_NE(Read("QNUser.xml").find("2021-03-04"), std::string::npos);
    // The streamed part is evaluated only if the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(prompts.empty()) << prompts.front();
}
