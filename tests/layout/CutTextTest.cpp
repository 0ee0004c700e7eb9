// Every metadata block, dialog, wizard page and settings page, opened with sample data at the
// default font and at one and a half times its point size, shows each of its texts whole: no
// label, button, check box, radio button, group box title or combo item is wider (or, for a
// wrapped label, taller) than the room the window gives it. Sheets and wizards keep one size
// on every page. Every window, with its frame, fits the available area of the suite's laptop
// screen at its least size, so that none of its buttons is out of reach.

#include "CutTextChecker.h"
#include "LayoutFixture.h"

#include "core/Image.h"
#include "model/records/ImageRecord.h"
#include "model/elements/PersonElement.h"
#include "model/elements/EventElement.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/CommentElement.h"
#include "model/definitions/FieldDefinition.h"
#include "model/records/Group.h"
#include "model/records/Author.h"
#include "model/records/Company.h"
#include "model/definitions/LanguageDefinition.h"
#include "controls/QNProgressWnd.h"
#include "editor/QNGammaDialog.h"
#include "editor/QNImageEditor.h"
#include "editor/QNRotateDialog.h"
#include "elements/QNAddElementDialog.h"
#include "elements/QNElementCollectionDialog.h"
#include "elements/QNElementEditorDialog.h"
#include "elements/QNTemplateWindow.h"
#include "explorer/QNMetadataExplorer.h"
#include "explorer/QNMetadataTree.h"
#include "export/QNExportOverspillWarningPage.h"
#include "export/QNExportTypePage.h"
#include "export/QNExportWizard.h"
#include "firstrun/QNFirstRunWizard.h"
#include "firstrun/QNStoragePage.h"
#include "frame/QNMainFrame.h"
#include "frame/QNFindSimilarDialog.h"
#include "frame/QNMainMenuPanel.h"
#include "frame/QNSimilarGroupsWindow.h"
#include "frame/QNModeView.h"
#include "browse/QNBrowseSelectionPanel.h"
#include "imaging/RasterImage.h"
#include "import/QNImportWizard.h"
#include "import/QNNameDialog.h"
#include "limits/QNAddLimitDialog.h"
#include "limits/QNAddUsageDialog.h"
#include "metadata/QNExplorerHeaderBar.h"
#include "metadata/QNMetadataView.h"
#include "search/QNSavedSearchesDialog.h"
#include "search/QNAdvancedSearchPage.h"
#include "search/QNSearchSheet.h"
#include "search/QNSearchTermList.h"
#include "settings/QNAboutDialog.h"
#include "settings/QNAddressRecordDialog.h"
#include "settings/QNCompressionQualityDialog.h"
#include "settings/QNGroupDialog.h"
#include "settings/QNSettingsSheet.h"
#include "tray/QNImageDetailsDialog.h"
#include "tray/QNImageTray.h"
#include "controls/QNPropertySheet.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QWizard>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace QNLayoutTest {
namespace {

// What one case found: the cut texts of each state it showed, and size changes.
class Visit {
public:
    // Measures the window as it stands and adds to failures without stopping, so one run reports
    // each state it visits. state is the label a failure starts with. The screen check runs here
    // too, and so repeats for each page or dialog passed in.
    void Check(const QWidget* window, const QString& state)
    {
        Pump();
        const std::vector<CutText> cuts = FindCutTexts(window);
        if (!cuts.empty())
            failures << state + QStringLiteral(":\n") + Describe(cuts);
        CheckFitsScreen(window, state);
    }
    // The least size the window can be given, with its frame, within the screen's available
    // area; a page that needs more scrolls inside the window.
    void CheckFitsScreen(const QWidget* window, const QString& state)
    {
        const QScreen* screen = window->screen();
        if (!screen || !window->isWindow())
            return;
        const QRect area = screen->availableGeometry();
        const QSize frame = window->frameGeometry().size() - window->geometry().size();
        // The larger of the explicit minimum and the minimum hint, taken for width and height
        // apart, plus the frame. A minimum of 300 x 200, a hint of 350 x 180 and a frame of 2 x 30
        // give 352 x 230. An invalid hint of -1 x -1 changes nothing.
        const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint()) + frame;
        if (least.width() > area.width() || least.height() > area.height())
            failures << QStringLiteral("%1: the window needs at least %2 x %3 of the screen's %4 x %5\n")
                            .arg(state)
                            .arg(least.width())
                            .arg(least.height())
                            .arg(area.width())
                            .arg(area.height());
    }
    // A sheet or wizard keeps its size from page to page.
    void CheckSameSize(const QWidget* window, const QString& state, QSize& first)
    {
        Pump();
        // A default QSize is -1 x -1 and so invalid: the first call only records the size, the
        // later ones compare with it. The caller keeps first across the pages of one window and
        // starts a new one for the next window.
        if (!first.isValid())
            first = window->size();
        else if (window->size() != first)
            failures << QStringLiteral("%1: the window is %2 x %3 instead of %4 x %5\n")
                            .arg(state)
                            .arg(window->width())
                            .arg(window->height())
                            .arg(first.width())
                            .arg(first.height());
    }

    // Each entry ends in a line break, so the test can join them with nothing between. The case
    // passes its text check when the list is empty.
    QStringList failures;
};

// Shows a window at its size hint (a window that places its controls itself, without a size
// hint, at the size it gave itself).
void ShowAtSizeHint(QWidget* window)
{
    // Polishing comes first because it applies the style and font that the size hint is computed
    // from. A widget without a layout or a hint of its own returns -1 x -1 and keeps its current
    // size. The minimum size wins over a smaller hint: a hint of 200 x 150 with a minimum of 250 x
    // 100 gives 250 x 150.
    window->ensurePolished();
    QSize hint = window->sizeHint();
    if (!hint.isValid())
        hint = window->size();
    window->resize(hint.expandedTo(window->minimumSize()));
    window->show();
    Pump();
}

Image* Picture(long id) { return ImageManager::Instance().GetImageById(id); }

// ---- metadata blocks, through the explorer over a tray selection

void CheckExplorer(Visit& visit, const std::vector<int>& selected, bool editable)
{
    // The tray comes first because the explorer shows the tray's selection; being declared first,
    // it is also destroyed last. selected holds positions in the tray, not picture ids: position 0
    // is picture 1. The three pictures are loaded whatever is selected.
    QNImageTray tray;
    tray.resize(400, 300);
    for (long id : {1L, 2L, 3L})
        tray.AddImageWithThumbnail(Picture(id), false);
    for (int i : selected)
        tray.SetSelected(i, true);
    QNMetadataExplorer explorer;
    explorer.SetEditable(editable);
    ShowAtSizeHint(&explorer);
    explorer.Refresh();
    Pump();
    // Tall enough for every block of the selection: the check is about widths and the rows
    // of each block, not about scrolling.
    QNMetadataView* view = explorer.GetView();
    QNMetadataTree* tree = explorer.GetTree();
    const QString what = QStringLiteral("%1 picture(s), %2")
                             .arg(selected.size())
                             .arg(editable ? QStringLiteral("editable") : QStringLiteral("read-only"));
    // Selects an item, sizes the explorer to the blocks it brings up and checks that state. A null
    // item is passed over, so callers need not test for it.
    auto showItem = [&](QTreeWidgetItem* item, const QString& name) {
        if (!item)
            return;
        tree->setCurrentItem(item);
        tree->expandAll();
        Pump();
        // The width first: the blocks' wrapped texts take their heights at it.
        explorer.resize(explorer.sizeHint().width(), explorer.height());
        Pump();
        // The explorer's height less the view's is what surrounds the view. With 900 of content,
        // an explorer of 500 and a view of 420 the new height is 900 + 80 + 4 = 984. This must
        // follow the change of width, which can alter the content height.
        explorer.resize(explorer.width(), view->GetContentHeight() + explorer.height() - view->height() + 4);
        Pump();
        visit.Check(&explorer, what + QStringLiteral(", item ") + name);
    };
    showItem(tree->RootItem(), QStringLiteral("root"));
    // The header bar paints its caption: as high and as wide as the caption needs.
    const QNExplorerHeaderBar* bar = explorer.GetHeaderBar();
    // The caption is painted and not a child label, so FindCutTexts cannot see it and it is
    // measured here. Of the bar's width 5 + 99 pixels are not counted as room for the caption: a
    // bar of 400 leaves 296.
    const QFontMetrics captionMetrics(bar->CaptionFont());
    if (bar->height() < captionMetrics.height() ||
        bar->width() - 5 - 99 < captionMetrics.horizontalAdvance(bar->GetCaption()))
        visit.failures << what + QStringLiteral(": the header bar cuts its caption\n");
    // The tree's captions (the elements' texts among them) are whole: its column is as wide as
    // its widest item needs.
    const int treeNeed = static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(0);
    // Item views paint their texts too, so the tree needs a check of its own. A viewport narrower
    // than the widest item of column 0 would not show that caption whole.
    if (tree->viewport()->width() < treeNeed)
        visit.failures << what + QStringLiteral(": the tree elides its captions (%1 of %2 pixels)\n")
                                     .arg(tree->viewport()->width())
                                     .arg(treeNeed);
    // Every element, usage and limit item on its own (one picture only has them).
    for (QTreeWidgetItem* parent : {tree->ElementsItem(), tree->UsageItem(), tree->LimitItem()})
        if (parent)
            for (int i = 0; i < parent->childCount(); ++i)
                showItem(parent->child(i), parent->child(i)->text(0));
}

// ---- sheets and wizards, page by page

void CheckSheet(Visit& visit, QNPropertySheet& sheet, const QString& name)
{
    // Opened as the program opens it, the sheet lies within the screen's available area.
    sheet.show();
    Pump();
    // Only the size is compared, not the position. This has to happen before ShowAtSizeHint, which
    // replaces the size the sheet took on opening.
    if (const QScreen* screen = sheet.screen()) {
        const QSize framed = sheet.frameGeometry().size();
        const QSize area = screen->availableGeometry().size();
        if (framed.width() > area.width() || framed.height() > area.height())
            visit.failures << QStringLiteral("%1: opens at %2 x %3 on the screen's %4 x %5\n")
                                  .arg(name)
                                  .arg(framed.width())
                                  .arg(framed.height())
                                  .arg(area.width())
                                  .arg(area.height());
    }
    ShowAtSizeHint(&sheet);
    QSize first;
    // A page is activated before it is checked, since the checker leaves hidden pages out. first
    // is still invalid at page 0, which thereby sets the size the other pages must keep.
    for (int i = 0; i < sheet.PageCount(); ++i) {
        sheet.SetActivePage(i);
        Pump();
        const QString state = name + QStringLiteral(", tab ") + sheet.TabControl()->tabText(i);
        visit.Check(&sheet, state);
        visit.CheckSameSize(&sheet, state, first);
    }
}

// Walks a wizard with Next from its start page to its last one; prepare fills in what a page
// needs before Next leaves it.
void CheckWizardWalk(Visit& visit, QWizard& wizard, const QString& name, QSize& first,
                     const std::function<void(QWizard&)>& prepare = {})
{
    // Ten steps are a bound against a wizard whose pages lead round in a circle. A page is checked
    // before it is left, so the last one reached is covered as well.
    for (int step = 0; step < 10; ++step) {
        const QString state = name + QStringLiteral(", page %1").arg(wizard.currentId());
        visit.Check(&wizard, state);
        visit.CheckSameSize(&wizard, state, first);
        const int before = wizard.currentId();
        if (wizard.currentPage()->isFinalPage() || wizard.currentPage()->nextId() == -1)
            break;
        if (prepare)
            prepare(wizard);
        wizard.next();
        Pump();
        // next() stays on the page when its validation fails; the walk then ends instead of
        // checking the same page again. A page that needs input must get it from prepare, or the
        // later pages are not reached.
        if (wizard.currentId() == before)
            break;
    }
}

// True for a widget inside the metadata view, whose blocks scroll.
bool InsideBlockView(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QNMetadataView*>(w))
            return true;
    return false;
}

// ---- the table

struct WindowCase {
    // Becomes part of the GoogleTest name, so it must be unique in the table and made of letters,
    // digits and underscores only.
    const char* name;
    // Builds the window, brings it into each state and reports to the Visit. The windows are
    // locals of the call, so they are gone before the fixture is destroyed.
    std::function<void(Visit&, LayoutFixture&)> open;
};

// The table is built on the first call and shared after that by the parameter list, the test names
// and the test body, which address a case by its index. Building it opens no window: the functions
// run only when a test calls open, by which time the fixture exists.
const std::vector<WindowCase>& Cases()
{
    static const std::vector<WindowCase> cases = {
        {"BlocksOnePicture", [](Visit& v, LayoutFixture&) { CheckExplorer(v, {0}, true); }},
        {"BlocksOnePictureReadOnly", [](Visit& v, LayoutFixture&) { CheckExplorer(v, {0}, false); }},
        {"BlocksTwoPictures", [](Visit& v, LayoutFixture&) { CheckExplorer(v, {0, 1}, true); }},
        {"BlocksTwoPicturesReadOnly", [](Visit& v, LayoutFixture&) { CheckExplorer(v, {0, 1}, false); }},
        // With several content languages the element blocks choose among them.
        {"BlocksSeveralLanguages",
         [](Visit& v, LayoutFixture&) {
             // The languages are switched on before CheckExplorer creates the explorer, so that
             // its blocks are built with them active.
             XercesDataElementManager& elements = XercesDataElementManager::Instance();
             for (const char* locale : {"de", "fr"})
                 elements.LanguageByLocale(locale)->SetActive(true);
             CheckExplorer(v, {0}, true);
         }},
        // Blocks whose fields are all hidden show their notice.
        {"BlocksAllFieldsHidden",
         [](Visit& v, LayoutFixture&) {
             XercesDataElementManager& elements = XercesDataElementManager::Instance();
             // The result of FieldsOfCategory is a pointer that is tested before use, so a
             // category without a list is skipped. The fields are switched off before the explorer
             // is created.
             for (const char* name : {"Technical", "General", "Person", "Limit", "Usage"})
                 if (const auto* fields = elements.FieldsOfCategory(elements.CategoryByName(name)))
                     for (FieldDefinition* field : *fields)
                         field->SetActive(false);
             CheckExplorer(v, {0}, true);
         }},
        {"ElementEditorDialog",
         [](Visit& v, LayoutFixture&) {
             Image* image = Picture(1);
             // Gathers the five kinds of element of one picture as base pointers, so that a single
             // loop can open the editor for each. The dialog is made anew per element, and the
             // element's display text names the state in a failure.
             std::vector<QN::Element*> elements;
             for (auto* e : image->GetPersonElements())
                 elements.push_back(e);
             for (auto* e : image->GetEventElements())
                 elements.push_back(e);
             for (auto* e : image->GetLocationElements())
                 elements.push_back(e);
             for (auto* e : image->GetOtherElements())
                 elements.push_back(e);
             for (auto* e : image->GetCommentElements())
                 elements.push_back(e);
             for (QN::Element* element : elements) {
                 QNElementEditorDialog dialog(image, element);
                 ShowAtSizeHint(&dialog);
                 v.Check(&dialog, QString::fromStdString(element->GetDisplayText()));
             }
         }},
        {"AddElementDialog",
         [](Visit& v, LayoutFixture&) {
             for (int kind = 0; kind < 5; ++kind) {
                 QNAddElementDialog dialog(kind, true);
                 ShowAtSizeHint(&dialog);
                 v.Check(&dialog, QStringLiteral("kind %1").arg(kind));
             }
         }},
        {"AddLimitDialog",
         [](Visit& v, LayoutFixture&) {
             QNAddLimitDialog dialog;
             ShowAtSizeHint(&dialog);
             v.Check(&dialog, QStringLiteral("add limit"));
         }},
        {"AddUsageDialog",
         [](Visit& v, LayoutFixture&) {
             QNAddUsageDialog dialog;
             ShowAtSizeHint(&dialog);
             v.Check(&dialog, QStringLiteral("add usage"));
         }},
        {"ElementCollectionDialog",
         [](Visit& v, LayoutFixture&) {
             for (bool save : {false, true}) {
                 QNElementCollectionDialog dialog(nullptr, save);
                 ShowAtSizeHint(&dialog);
                 v.Check(&dialog, save ? QStringLiteral("save") : QStringLiteral("open"));
             }
         }},
        {"TemplateWindow",
         [](Visit& v, LayoutFixture&) {
             QNTemplateWindow window;
             ShowAtSizeHint(&window);
             v.Check(&window, QStringLiteral("templates"));
         }},
        {"SettingsSheet",
         [](Visit& v, LayoutFixture&) {
             QNSettingsSheet sheet;
             CheckSheet(v, sheet, QStringLiteral("settings"));
         }},
        {"SearchSheet",
         [](Visit& v, LayoutFixture&) {
             QNSearchSheet sheet;
             CheckSheet(v, sheet, QStringLiteral("search"));
             // Advanced rows with a field chosen: the conditions ("is more than") and the
             // values of a number, a list and a country field.
             sheet.SetActivePage(sheet.AdvancedPage());
             QNSearchTermList* terms = sheet.AdvancedPage()->TermList();
             const struct {
                 const char* category;
                 const char* field;
             } rows[] = {{"Technical", "MetadataTechnicalWidth"},
                         {"General", "MetadataGeneralLight"},
                         {"General", "MetadataGeneralCreationCountry"},
                         {"General", "MetadataGeneralCreationDate"}};
             XercesDataElementManager& elements = XercesDataElementManager::Instance();
             for (int i = 0; i < 4; ++i) {
                 // Rows are added until row i exists, so this works whether the list starts empty
                 // or with rows of its own: with 1 row at the start, i = 0 adds none and i = 1
                 // adds one.
                 while (terms->RowCount() <= i)
                     terms->AddRow(true);
                 // Items are found by their visible text, which the callers take from the
                 // definitions instead of spelling it out. A text that is not found gives index
                 // -1, which clears the choice.
                 auto choose = [](QComboBox* combo, const QString& text) {
                     combo->setCurrentIndex(combo->findText(text));
                 };
                 choose(terms->CategoryCombo(i),
                        QString::fromStdString(elements.CategoryByName(rows[i].category)->GetLabelText()));
                 // setCurrentIndex does not emit activated(), which only a user's choice does; the
                 // handlers are called directly. The category's handler runs before the field is
                 // chosen, because a field belongs to a category and is looked up in the list for
                 // it.
                 terms->OnCategoryChange(i);
                 choose(terms->FieldCombo(i), QString::fromStdString(
                                                  elements.FieldByKey(rows[i].category, rows[i].field)->GetLabelText()));
                 terms->OnFieldChange(i);
             }
             v.Check(&sheet, QStringLiteral("search, advanced rows filled"));
             // A sheet whose rows hold a date: the editor has room for its digits and arrows
             // and the rows need no scrolling sideways.
             QNSearchSheet dated;
             // This second sheet is shown at its size hint before the date rows are filled in, so
             // the rows have to fit a size that was settled without them.
             ShowAtSizeHint(&dated);
             dated.SetActivePage(dated.AdvancedPage());
             Pump();
             QNSearchTermList* dateTerms = dated.AdvancedPage()->TermList();
             for (int i = 0; i < 2; ++i) {
                 while (dateTerms->RowCount() <= i)
                     dateTerms->AddRow(true);
                 const char* field = i == 0 ? "MetadataGeneralCreationDate" : "MetadataGeneralCreationTime";
                 QComboBox* category = dateTerms->CategoryCombo(i);
                 category->setCurrentIndex(category->findText(
                     QString::fromStdString(elements.CategoryByName("General")->GetLabelText())));
                 dateTerms->OnCategoryChange(i);
                 QComboBox* fieldCombo = dateTerms->FieldCombo(i);
                 fieldCombo->setCurrentIndex(fieldCombo->findText(
                     QString::fromStdString(elements.FieldByKey("General", field)->GetLabelText())));
                 dateTerms->OnFieldChange(i);
             }
             Pump();
             if (dateTerms->horizontalScrollBar()->isVisible())
                 v.failures << QStringLiteral("search, date rows: a horizontal scroll bar (%1 of %2 pixels)\n")
                                   .arg(dateTerms->viewport()->width())
                                   .arg(dateTerms->widget()->width());
             // One editor per row is expected, a date and a time. QDateEdit and QTimeEdit derive
             // from QDateTimeEdit, so the search would find them as well. Without the count, a row
             // that came up with another kind of editor would pass the loop below unnoticed.
             const QList<QDateTimeEdit*> pickers = dateTerms->widget()->findChildren<QDateTimeEdit*>();
             if (pickers.size() != 2)
                 v.failures << QStringLiteral("search, date rows: %1 date and time editors\n").arg(pickers.size());
             // The width must reach the full size hint, the height only the minimum hint, so a row
             // may press an editor flatter but not narrower.
             for (QDateTimeEdit* picker : pickers)
                 if (picker->width() < picker->sizeHint().width() ||
                     picker->height() < picker->minimumSizeHint().height())
                     v.failures << QStringLiteral("search, date rows: an editor is %1 x %2 of %3 x %4\n")
                                       .arg(picker->width())
                                       .arg(picker->height())
                                       .arg(picker->sizeHint().width())
                                       .arg(picker->minimumSizeHint().height());
         }},
        {"SavedSearchesDialog",
         [](Visit& v, LayoutFixture&) {
             QNSavedSearchesDialog dialog;
             ShowAtSizeHint(&dialog);
             v.Check(&dialog, QStringLiteral("saved searches"));
         }},
        {"GroupDialog",
         [](Visit& v, LayoutFixture&) {
             {
                 QNGroupDialog dialog;
                 ShowAtSizeHint(&dialog);
                 v.Check(&dialog, QStringLiteral("new group"));
             }
             // front() needs at least one group, which the sample data must supply.
             QNGroupDialog dialog(ImageManager::Instance().GetGroups().front(), nullptr);
             ShowAtSizeHint(&dialog);
             v.Check(&dialog, QStringLiteral("edited group"));
         }},
        {"CompressionQualityDialog",
         [](Visit& v, LayoutFixture&) {
             QNCompressionQualityDialog dialog(5, 5, true, true);
             ShowAtSizeHint(&dialog);
             v.Check(&dialog, QStringLiteral("quality"));
         }},
        {"AboutDialog",
         [](Visit& v, LayoutFixture&) {
             QNAboutDialog dialog;
             ShowAtSizeHint(&dialog);
             v.Check(&dialog, QStringLiteral("about"));
         }},
        {"ImportWizard",
         [](Visit& v, LayoutFixture&) {
             QNImportWizard::ResetLastSource();
             QNImportWizard wizard;
             ShowAtSizeHint(&wizard);
             QSize first;
             // No prepare function is given here, so the walk goes as far as Next leads without
             // further input.
             CheckWizardWalk(v, wizard, QStringLiteral("import"), first);
             QNImportWizard::ResetLastSource();
         }},
        {"NameDialog",
         [](Visit& v, LayoutFixture&) {
             QNNameDialog dialog(nullptr, Label("UIDialogImportNameCaption"), Label("UIDialogImportNamePrompt"),
                                 QStringLiteral("holiday.jpg"));
             ShowAtSizeHint(&dialog);
             v.Check(&dialog, QStringLiteral("name"));
         }},
        {"ExportWizard",
         [](Visit& v, LayoutFixture&) {
             XercesConfigurationFile::Instance().SetBool("OverspillWarningUnderstood", false);
             // A wizard that has been walked no longer stands on its start page, so each type gets
             // a new one. first is declared inside the loop, so sizes are compared within one
             // wizard and not between the types.
             for (int type : {QNExportTypePage::CustomId, QNExportTypePage::MobileId, QNExportTypePage::OverspillId}) {
                 QNExportWizard wizard({Picture(1), Picture(2)});
                 ShowAtSizeHint(&wizard);
                 QSize first;
                 wizard.GetTypePage()->GetButton(type)->click();
                 // Runs on each page before Next. The cast holds because this walk is given a
                 // QNExportWizard. On the warning page the box is clicked only if it is unticked,
                 // since a click on a ticked box would clear it again.
                 CheckWizardWalk(v, wizard, QStringLiteral("export %1").arg(type), first, [](QWizard& w) {
                     auto& e = static_cast<QNExportWizard&>(w);
                     if (e.currentId() == QNExportWizard::OverspillWarningPageId &&
                         !e.GetOverspillWarningPage()->GetUnderstoodBox()->isChecked())
                         e.GetOverspillWarningPage()->GetUnderstoodBox()->click();
                 });
             }
         }},
        {"FirstRunWizard",
         [](Visit& v, LayoutFixture& f) {
             QNFirstRunWizard wizard;
             ShowAtSizeHint(&wizard);
             // The folder is created before its path is entered, so that the storage page is given
             // one that exists.
             const fs::path folder = f.Folder() / "collection";
             fs::create_directory(folder);
             wizard.GetStoragePage()->GetFolderEdit()->setText(QString::fromStdString(folder.string()));
             QSize first;
             CheckWizardWalk(v, wizard, QStringLiteral("first run"), first);
         }},
        {"GammaAndRotateDialogs",
         [](Visit& v, LayoutFixture&) {
             QImage picture(400, 300, QImage::Format_RGB32);
             picture.fill(qRgb(90, 120, 160));
             const RasterImage source(picture);
             {
                 QNGammaDialog dialog(source);
                 ShowAtSizeHint(&dialog);
                 v.Check(&dialog, QStringLiteral("gamma"));
             }
             QNRotateDialog dialog(source);
             ShowAtSizeHint(&dialog);
             v.Check(&dialog, QStringLiteral("rotate"));
         }},
        {"ImageEditor",
         [](Visit& v, LayoutFixture&) {
             Image* image = Picture(1);
             const std::string path = image->GetFilePath();
             fs::create_directories(fs::path(path).parent_path());
             QImage picture(400, 300, QImage::Format_RGB32);
             picture.fill(qRgb(90, 120, 160));
             // The file is written to the record's path before the editor is built on that
             // picture. A failed ASSERT leaves only this function, and the test body still reports
             // what the Visit has gathered.
             ASSERT_TRUE(picture.save(QString::fromStdString(path), "PNG")) << path;
             QNImageEditor editor(image);
             ShowAtSizeHint(&editor);
             v.Check(&editor, QStringLiteral("editor"));
             editor.DiscardUndoHistory();
         }},
        // A picture the editor cannot save back: its read-only notice shows whole.
        {"ImageEditorReadOnly",
         [](Visit& v, LayoutFixture&) {
             Image* image = Picture(2);
             image->GetRecord()->SetFormat(
                 XercesDataElementManager::Instance().OptionByValue("MetadataTechnicalFormat", "image/bmp"));
             const std::string path = image->GetFilePath();
             fs::create_directories(fs::path(path).parent_path());
             QImage picture(400, 300, QImage::Format_RGB32);
             picture.fill(qRgb(160, 120, 90));
             // The explicit format decides the encoding, whatever suffix the path has.
             ASSERT_TRUE(picture.save(QString::fromStdString(path), "BMP")) << path;
             QNImageEditor editor(image);
             ShowAtSizeHint(&editor);
             // Guards the point of the case: an editor that came up writable would let the check
             // pass without the read-only notice having been measured.
             ASSERT_TRUE(editor.IsReadOnly());
             v.Check(&editor, QStringLiteral("read-only editor"));
         }},
        {"MainMenuPanel",
         [](Visit& v, LayoutFixture&) {
             QNMainMenuPanel panel(nullptr);
             ShowAtSizeHint(&panel);
             v.Check(&panel, QStringLiteral("main menu"));
         }},
        {"ImageDetailsDialog",
         [](Visit& v, LayoutFixture& f) {
             QImage picture(300, 200, QImage::Format_RGB32);
             picture.fill(qRgb(90, 120, 160));
             const QString path = QString::fromStdString((f.Folder() / "image1.png").string());
             picture.save(path);
             QNImageDetailsDialog dialog(nullptr, *Picture(1)->GetRecord(), path);
             ShowAtSizeHint(&dialog);
             v.Check(&dialog, QStringLiteral("details"));
         }},
        // The main window at the sizes of a first start (three quarters of a large and of a
        // small screen) and maximised on the large one: every mode view's panes show their
        // texts whole, the browse panel by date and by group, and the explorer's tree its
        // captions.
        {"MainFrame",
         [](Visit& v, LayoutFixture& f) {
             // The small screen at the default font only: at one and a half times it the
             // panes need more than 1024 pixels together.
             std::vector<QSize> sizes = {QSize(1440, 810), QSize(1920, 1050)};
             // The scales in use are 1.0 and 1.5, so a limit of 1.2 tells them apart without
             // comparing floating-point numbers for equality.
             if (f.Scale() < 1.2)
                 sizes.push_back(QSize(1024, 576));
             // Each size starts with a frame of its own. setGeometry sets the area inside the
             // window frame, so borders and title bar come on top of the size.
             for (const QSize size : sizes) {
                 QNMainFrame frame;
                 frame.setGeometry(QRect(QPoint(10, 10), size));
                 frame.show();
                 Pump();
                 for (int mode : {2, 3, 4, 5}) {
                     frame.SetMode(mode);
                     Pump();
                     Pump();
                     const QString state = QStringLiteral("%1 x %2, mode %3").arg(size.width()).arg(size.height()).arg(mode);
                     QNModeView* view = frame.GetCurrentView();
                     ASSERT_NE(view, nullptr);
                     // A null pane is passed over, so a mode need not fill both columns. A pane
                     // squeezed below its minimum hint is reported even if its texts still fit.
                     for (int column : {0, 1}) {
                         const QWidget* pane = view->GetPane(column);
                         if (pane && pane->width() < pane->minimumSizeHint().width())
                             v.failures << state + QStringLiteral(": pane %1 is %2 of %3 pixels\n")
                                                       .arg(column)
                                                       .arg(pane->width())
                                                       .arg(pane->minimumSizeHint().width());
                     }
                     if (mode == 3 || mode == 4) {
                         QNMetadataExplorer* explorer = QNMetadataExplorer::Instance();
                         ASSERT_NE(explorer, nullptr);
                         // A picture with every kind of block, its element items open.
                         QNImageTray* tray = QNImageTray::Instance();
                         ASSERT_NE(tray, nullptr);
                         tray->AddImageWithThumbnail(Picture(1), false);
                         // The picture just added is taken to be the last: with 4 in the tray it
                         // has position 3.
                         tray->SetSelected(tray->GetTotalCount() - 1, true);
                         explorer->Refresh();
                         // Children of a collapsed item take no part in the column's size hint, so
                         // the items are opened before the tree is measured.
                         for (int i = 0; i < explorer->GetTree()->topLevelItemCount(); ++i)
                             explorer->GetTree()->topLevelItem(i)->setExpanded(true);
                         Pump();
                         Pump();

                         // Whole captions; a long element text only up to the explorer's cap.
                         const QNMetadataTree* tree = explorer->GetTree();
                         // The lower of the widest caption and what the capped tree can show: the
                         // cap less both frame edges, the scroll bar and 2 pixels. A cap of 300, a
                         // frame of 1 and a scroll bar of 16 would leave 280. The cast is needed
                         // because QTreeView makes sizeHintForColumn protected, while the base
                         // class has it public.
                         const int need = std::min(static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(0),
                                                   QNMetadataExplorer::TreeCaptionCap - 2 * tree->frameWidth() -
                                                       tree->verticalScrollBar()->width() - 2);
                         if (tree->viewport()->width() < need)
                             v.failures << state + QStringLiteral(": the tree elides its captions (%1 of %2 pixels)\n")
                                                       .arg(tree->viewport()->width())
                                                       .arg(need);
                     }
                     // The blocks scroll in their view: only their widths count here (the
                     // explorer cases check the rest).
                     Pump();
                     // Calls FindCutTexts itself instead of Visit::Check, because the list has to
                     // be filtered before it is reported. The filter follows source, so it must
                     // run while frame is alive.
                     std::vector<CutText> cuts = FindCutTexts(&frame);
                     cuts.erase(std::remove_if(cuts.begin(), cuts.end(),
                                               [](const CutText& c) {
                                                   // Drops a cut within the metadata view if nothing of
                                                   // its width is visible or if only its height falls
                                                   // short. A need of 80 x 16 in 80 x 4 is dropped, a
                                                   // width of 80 in a room of 60 stays. Cuts outside
                                                   // the view stay in either case.
                                                   return InsideBlockView(c.source) &&
                                                          (c.roomWidth == 0 || c.neededWidth <= c.roomWidth);
                                               }),
                                cuts.end());
                     if (!cuts.empty())
                         v.failures << state + QStringLiteral(":\n") + Describe(cuts);
                     if (mode == 5) {
                         auto* selection = qobject_cast<QNBrowseSelectionPanel*>(view->GetPane(0));
                         ASSERT_NE(selection, nullptr);
                         // The entry is found by its data, not its caption, so it does not depend
                         // on the wording or language of the labels.
                         selection->ModeCombo()->setCurrentIndex(
                             selection->ModeCombo()->findData(QNBrowseSelectionPanel::ByGroups));
                         Pump();
                         v.Check(&frame, state + QStringLiteral(", by group"));
                     }
                 }
             }
         }},
        {"FindSimilarDialog",
         [](Visit& v, LayoutFixture&) {
             for (bool selection : {false, true}) {
                 QNFindSimilarDialog dialog(nullptr, selection);
                 ShowAtSizeHint(&dialog);
                 v.Check(&dialog, selection ? QStringLiteral("with a selection") : QStringLiteral("without"));
             }
         }},
        {"AddressRecordDialog",
         [](Visit& v, LayoutFixture&) {
             ImageManager& manager = ImageManager::Instance();
             // front() needs at least one author and one company in the sample data. Both are held
             // as pointers to the base class, so that the list below has a single pair type.
             const QN::AddressRecord* author = manager.GetAuthors().front();
             const QN::AddressRecord* company = manager.GetCompanies().front();
             // The null record stands for a new address. Its cast gives that pair the same type as
             // the others; with a bare nullptr the types would differ and the list could not be
             // deduced.
             for (const auto& [kind, record] :
                  {std::pair{QNAddressRecordDialog::AuthorKind, author},
                   std::pair{QNAddressRecordDialog::DistributorKind, company},
                   std::pair{QNAddressRecordDialog::AuthorKind, static_cast<const QN::AddressRecord*>(nullptr)}}) {
                 QNAddressRecordDialog dialog(kind, record);
                 ShowAtSizeHint(&dialog);
                 v.Check(&dialog, QStringLiteral("address %1%2").arg(kind).arg(record ? "" : ", new"));
             }
         }},
        {"SimilarGroupsWindow",
         [](Visit& v, LayoutFixture&) {
             QNSimilarGroupsWindow window(nullptr, {{1, 2}, {2, 3}});
             window.show();
             v.Check(&window, QStringLiteral("similar groups"));
         }},
        {"ProgressWindow",
         [](Visit& v, LayoutFixture&) {
             QNProgressWnd window(nullptr, Label("UIDialogImportProgress"));
             Pump();
             v.Check(&window, QStringLiteral("progress"));
         }},
    };
    return cases;
}

// One test: a position in Cases() and a font scale. The index stays valid because the table is
// const once built.
struct Param {
    size_t index;
    double scale;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Param's namespace.
// Without it a failure would show the parameter as raw bytes; with it, as "SettingsSheet x1.5".
void PrintTo(const Param& p, std::ostream* os) { *os << Cases()[p.index].name << " x" << p.scale; }

// Only ties the test to Param. The setup is in the LayoutFixture that the test body constructs,
// which takes the scale as its argument.
class CutTextTest : public ::testing::TestWithParam<Param> {};

TEST_P(CutTextTest, EveryTextFitsItsRoom)
{
    const WindowCase& c = Cases()[GetParam().index];
    // Made with the scale before the case opens a window, and destroyed after the case has closed
    // its own.
    LayoutFixture fixture(GetParam().scale);
    Visit visit;
    c.open(visit, fixture);
    Pump();
    // The findings of the whole case are judged here at once, so one failing page does not hide
    // those after it.
    EXPECT_TRUE(visit.failures.isEmpty()) << c.name << " at " << GetParam().scale << " x the font size:\n"
                                          << visit.failures.join(QString()).toStdString();
}

std::vector<Param> AllParams()
{
    std::vector<Param> params;
    // Case i lands at positions 2i and 2i + 1, at the scales 1.0 and 1.5. A case added to the
    // table is picked up at both scales with no change here.
    for (size_t i = 0; i < Cases().size(); ++i)
        for (double scale : {1.0, 1.5})
            params.push_back({i, scale});
    return params;
}

INSTANTIATE_TEST_SUITE_P(Windows, CutTextTest, ::testing::ValuesIn(AllParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             // Gives names such as SettingsSheet_Default and SettingsSheet_Large.
                             // Names must be unique within the suite, so a third scale above 1.0
                             // would need a suffix of its own, or it would clash with _Large.
                             return std::string(Cases()[info.param.index].name) +
                                    (info.param.scale > 1.0 ? "_Large" : "_Default");
                         });

} // namespace
} // namespace QNLayoutTest
