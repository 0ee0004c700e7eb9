#ifndef QN_UI_QNCOMMANDIDS_H
#define QN_UI_QNCOMMANDIDS_H

// Command ids of the main window. Menu items, toolbar buttons, accelerators and tooltips share
// them; every one reaches the program through the command dispatcher (QNCommandDispatcher):
// the current mode view first, then the main frame.
namespace QNCommand {

// File
constexpr int Import = 1001;
constexpr int Export = 1002;
constexpr int Backup = 809;
constexpr int ProductUpdates = 810;
constexpr int Exit = 57665;

// Edit
constexpr int Revert = 1101;
constexpr int Save = 1102;
constexpr int Settings = 1103;
constexpr int Template = 1208;

// Modes
constexpr int ModeMainMenu = 1201;
constexpr int ModeBrowse = 1202;
constexpr int ModeCheck = 1203;
constexpr int ModeCatalogue = 1204;  // tooltip only: catalogue mode is entered with Catalogue
constexpr int ModeSearch = 1205;

// Search
constexpr int NewSearch = 32834;
constexpr int EditSearch = 32835;
constexpr int SaveSearch = 32836;
constexpr int FindSimilar = 1422;

// Image
constexpr int Accept = 1301;
constexpr int Delete = 1302;
constexpr int CatalogueToCheck = 1303;
constexpr int Catalogue = 1304;
constexpr int EditImage = 1317;
constexpr int Slideshow = 32798;

// Tray (1408 is not used)
constexpr int TraySelectAll = 1401;
constexpr int TrayDeselectAll = 1402;
constexpr int TrayHideSelected = 1403;
constexpr int TrayHideNotSelected = 1404;
constexpr int TrayShowAll = 1405;
constexpr int TraySelectInverse = 1406;
constexpr int TraySortCreatedAscending = 1407;
constexpr int TraySortCreatedDescending = 1409;
constexpr int TraySortImportedAscending = 1410;
constexpr int TraySortImportedDescending = 1411;
constexpr int TraySortModifiedAscending = 1412;
constexpr int TraySortModifiedDescending = 1413;
constexpr int TraySortSizeAscending = 1414;
constexpr int TraySortSizeDescending = 1415;
constexpr int TrayRefreshThumbs = 1416;
constexpr int TrayFirst = TraySelectAll;
constexpr int TrayLast = TrayRefreshThumbs;
constexpr int Reimport = 1417;
constexpr int CatalogueComplete = 1420;
constexpr int CatalogueIncomplete = 1421;

// Help
constexpr int HelpContents = 57670;
constexpr int About = 57664;

// Keyboard: the other pane of the view
constexpr int NextPane = 57680;
constexpr int PreviousPane = 57681;

// View toolbars
constexpr int CatalogueDone = 5052;
constexpr int AddGroup = 5056;
constexpr int AddElement = 5057;

// Image editor (tooltips only here)
constexpr int Undo = 57643;
constexpr int Pan = 1209;
constexpr int Border = 1210;
constexpr int MagnifyingGlass = 1211;
constexpr int Trim = 1307;
constexpr int Equalize = 1308;
constexpr int Gamma = 1309;
constexpr int Rotate = 1314;
constexpr int FlipHorizontal = 1315;
constexpr int FlipVertical = 1316;
constexpr int RotateCounterClockwise = 5044;
constexpr int RotateClockwise = 5045;

// Edit-image drop-down menu of the toolbar button EditImage (1 to 5: recent programs)
constexpr int EditInternal = 803;
constexpr int EditDefaultProgram = 804;
constexpr int EditBrowseProgram = 805;

// Toolbar resources (button layouts and their image strips)
constexpr int ToolbarCheck = 400;
constexpr int ToolbarCatalogue = 401;
constexpr int ToolbarSearch = 402;
constexpr int ToolbarBrowse = 403;
constexpr int ToolbarMainMenu = 407;

} // namespace QNCommand

#endif
