/*
 * Supplies the main window's menus, shortcuts, tooltips and toolbars as constant tables tied
 * together by command ids. Each table is a function-local static built on the first call, so
 * callers can keep the returned reference and need no copy. Labels are keys to look up, not text
 * to show. One command id may stand in several tables, so a change to a command can mean an edit
 * in each of them.
 */
#include "commands/QNFrameLayout.h"

#include "commands/QNCommandIds.h"

#include <map>

using namespace QNCommand;

namespace {

// Index of the sort popup inside "MenuTray".
constexpr int SortPopup = 7;

} // namespace

// A popup's position in this vector is its identity, because a sub-menu entry names its popup by
// index. Counted from 0, MenuFile is 0, MenuTray 5, MenuHelp 6 and MenuTraySortBy 7, the value of
// SortPopup. A popup added before MenuTraySortBy moves it, and SortPopup must change with it, or
// the entry in MenuTray points at the wrong popup.
const std::vector<QNFrameLayout::MenuPopup>& QNFrameLayout::MenuPopups()
{
    // An id of 0 alone does not mean a separator: the MenuTraySortBy entry in MenuTray has id 0
    // too, but with a label and a subMenu. Ordinary items leave subMenu at -1.
    static const std::vector<MenuPopup> popups = {
        {"MenuFile",
         {{"MenuFileImport", Import},
          {"MenuFileExport", Export},
          {nullptr, 0},
          {"MenuFileBackup", Backup},
          {nullptr, 0},
          {"MenuFileExit", Exit}}},
        {"MenuEdit",
         {{"MenuEditSave", Save},
          {"MenuEditRevert", Revert},
          {"MenuEditTemplate", Template},
          {nullptr, 0},
          {"MenuEditSettings", Settings}}},
        {"MenuMode",
         {{"MenuModeMainMenu", ModeMainMenu},
          {"MenuModeCheck", ModeCheck},
          {"MenuModeBrowse", ModeBrowse},
          {"MenuModeSearch", ModeSearch}}},
        {"MenuSearch",
         {{"MenuSearchNewSearch", NewSearch},
          {"MenuSearchEditSearch", EditSearch},
          {"MenuSearchSaveSearch", SaveSearch},
          {nullptr, 0},
          {"MenuSearchFindSimilar", FindSimilar}}},
        {"MenuImage",
         {{"MenuImageAccept", Accept},
          {"MenuImageDelete", Delete},
          {nullptr, 0},
          {"MenuImageCatalogue", Catalogue},
          {"MenuImageEditImage", EditImage},
          {nullptr, 0},
          {"MenuModeSlideshow", Slideshow}}},
        {"MenuTray",
         {{"MenuTraySelectAll", TraySelectAll},
          {"MenuTrayDeselectAll", TrayDeselectAll},
          {"MenuTraySelectInverse", TraySelectInverse},
          {nullptr, 0},
          {"MenuTrayHideSelected", TrayHideSelected},
          {"MenuTrayHideNotSelected", TrayHideNotSelected},
          {"MenuTrayShowAll", TrayShowAll},
          {nullptr, 0},
          {"MenuTrayRefreshThumbs", TrayRefreshThumbs},
          {nullptr, 0},
          {"MenuTrayReimport", Reimport},
          {nullptr, 0},
          {"MenuTrayCatalogueComplete", CatalogueComplete},
          {"MenuTrayCatalogueIncomplete", CatalogueIncomplete},
          {nullptr, 0},
          {"MenuTraySortBy", 0, SortPopup}}},
        {"MenuHelp",
         {{"MenuHelpContents", HelpContents},
          {"MenuHelpProductUpdates", ProductUpdates},
          {nullptr, 0},
          {"MenuHelpAbout", About}}},
        {"MenuTraySortBy",
         {{"MenuTraySortCreatedAscending", TraySortCreatedAscending},
          {"MenuTraySortCreatedDescending", TraySortCreatedDescending},
          {"MenuTraySortImportedAscending", TraySortImportedAscending},
          {"MenuTraySortImportedDescending", TraySortImportedDescending},
          {"MenuTraySortModifiedAscending", TraySortModifiedAscending},
          {"MenuTraySortModifiedDescending", TraySortModifiedDescending},
          {"MenuTraySortSizeAscending", TraySortSizeAscending},
          {"MenuTraySortSizeDescending", TraySortSizeDescending}},
         true},
    };
    return popups;
}

// Keys lead to command ids, not to menu entries, so a key can work without a menu item: F6 and
// Shift+F6 carry NextPane and PreviousPane, which no popup lists.
const std::vector<QNFrameLayout::Accelerator>& QNFrameLayout::Accelerators()
{
    // Each key sequence stands here once, since Qt treats a sequence shared by two active
    // shortcuts as ambiguous. Two keys for one command are fine: Catalogue has Ctrl+Shift+C and
    // Ctrl+Shift+E.
    static const std::vector<Accelerator> keys = {
        {QKeySequence(Qt::CTRL | Qt::Key_1), ModeMainMenu},
        {QKeySequence(Qt::CTRL | Qt::Key_2), ModeCheck},
        {QKeySequence(Qt::CTRL | Qt::Key_3), ModeBrowse},
        {QKeySequence(Qt::CTRL | Qt::Key_4), ModeSearch},
        {QKeySequence(Qt::CTRL | Qt::Key_A), TraySelectAll},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), Accept},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), Catalogue},
        {QKeySequence(Qt::CTRL | Qt::Key_D), TrayDeselectAll},
        {QKeySequence(Qt::CTRL | Qt::Key_E), Export},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), Catalogue},
        {QKeySequence(Qt::CTRL | Qt::Key_F), NewSearch},
        {QKeySequence(Qt::CTRL | Qt::Key_G), Settings},
        {QKeySequence(Qt::CTRL | Qt::Key_H), TrayHideSelected},
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_H), TrayShowAll},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), TrayHideNotSelected},
        {QKeySequence(Qt::CTRL | Qt::Key_I), Import},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), EditImage},
        {QKeySequence(Qt::CTRL | Qt::Key_L), Slideshow},
        {QKeySequence(Qt::CTRL | Qt::Key_R), Revert},
        {QKeySequence(Qt::CTRL | Qt::Key_S), Save},
        {QKeySequence(Qt::CTRL | Qt::Key_T), Template},
        {QKeySequence(Qt::Key_Delete), Delete},
        {QKeySequence(Qt::Key_F1), HelpContents},
        {QKeySequence(Qt::Key_F6), NextPane},
        {QKeySequence(Qt::SHIFT | Qt::Key_F6), PreviousPane},
    };
    return keys;
}

const std::vector<QNFrameLayout::ToolTip>& QNFrameLayout::ToolTips()
{
    // Every button id in the ToolbarButtons layouts has a row here, so a button added there needs
    // one too. The reverse does not hold: Save and CatalogueToCheck have a tip but stand in none
    // of those layouts.
    static const std::vector<ToolTip> tips = {
        {ModeSearch, "UIToolTipSearchMode"},
        {ModeCatalogue, "UIToolTipCatalogueMode"},
        {ModeCheck, "UIToolTipCheckMode"},
        {ModeBrowse, "UIToolTipBrowseMode"},
        {ModeMainMenu, "UIToolTipMainMenuMode"},
        {Import, "UIToolTipImport"},
        {Export, "UIToolTipExport"},
        {CatalogueDone, "UIToolTipCatalogueDone"},
        {Accept, "UIToolTipAccept"},
        {Delete, "UIToolTipDeleteImage"},
        {CatalogueToCheck, "UIToolTipCatalogueToCheck"},
        {Catalogue, "UIToolTipCollectionToCatalogue"},
        {Slideshow, "UIToolTipSlideshow"},
        {EditImage, "UIToolTipEditImage"},
        {Template, "UIToolTipTemplate"},
        {EditSearch, "UIToolTipSearch"},
        {AddElement, "UIToolTipAddElement"},
        {AddGroup, "UIToolTipAddGroup"},
        {Save, "UIToolTipSave"},
        {Undo, "UIToolTipUndo"},
        {Pan, "UIToolTipPan"},
        {Border, "UIToolTipBorder"},
        {MagnifyingGlass, "UIToolTipMagnifyingGlass"},
        {Equalize, "UIToolTipEqualize"},
        {Gamma, "UIToolTipGamma"},
        {Trim, "UIToolTipTrim"},
        {Rotate, "UIToolTipRotate"},
        {FlipHorizontal, "UIToolTipFlipHoriz"},
        {FlipVertical, "UIToolTipFlipVert"},
        {RotateCounterClockwise, "UIToolTipRotateCCW"},
        {RotateClockwise, "UIToolTipRotateCW"},
    };
    return tips;
}

// The order of the ids also ties each button to its image in the strip from ToolbarStrip. With
// separators skipped, Import in the ToolbarCheck layout is entry 6 but image 4 (both from 0),
// which starts 64 pixels into the strip (4 times 16).
const std::vector<int>& QNFrameLayout::ToolbarButtons(int toolbarId)
{
    static const std::map<int, std::vector<int>> layouts = {
        {ToolbarMainMenu, {ModeMainMenu, 0, ModeCheck, ModeBrowse, ModeSearch}},
        {ToolbarCheck,
         {ModeMainMenu, 0, ModeCheck, ModeBrowse, ModeSearch, 0, Import, Accept, Delete, 0, Catalogue,
          EditImage}},
        {ToolbarCatalogue,
         {ModeMainMenu, 0, ModeCheck, ModeBrowse, ModeSearch, 0, AddElement, Template, 0, CatalogueDone}},
        {ToolbarSearch,
         {ModeMainMenu, 0, ModeCheck, ModeBrowse, ModeSearch, 0, EditSearch, 0, Export, Slideshow, Delete,
          0, Catalogue, EditImage}},
        {ToolbarBrowse,
         {ModeMainMenu, 0, ModeCheck, ModeBrowse, ModeSearch, 0, Export, Slideshow, Delete, AddGroup, 0,
          Catalogue, EditImage}},
    };
    // Static because the function returns a reference: a vector local to the call would be gone
    // when the caller reads it.
    static const std::vector<int> none;
    auto it = layouts.find(toolbarId);
    return it == layouts.end() ? none : it->second;
}

// Covers the same five ids as the map in ToolbarButtons; a new toolbar needs an entry in both. The
// result is a string literal, so the caller must not free it.
const char* QNFrameLayout::ToolbarStrip(int toolbarId)
{
    switch (toolbarId) {
    case ToolbarMainMenu:
        return ":/qncatalogue/toolbar-407.png";
    case ToolbarCheck:
        return ":/qncatalogue/toolbar-400.png";
    case ToolbarCatalogue:
        return ":/qncatalogue/toolbar-401.png";
    case ToolbarSearch:
        return ":/qncatalogue/toolbar-402.png";
    case ToolbarBrowse:
        return ":/qncatalogue/toolbar-403.png";
    // An unknown id gives null here, where ToolbarButtons gives an empty list, so test the pointer
    // before using it as a path.
    default:
        return nullptr;
    }
}
