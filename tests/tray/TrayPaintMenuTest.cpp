// How the tray paints (background, notice, cells, selection frame, centred thumbnails, the two
// overlays) and its menu: items, enabling per mode and selection, the routing of its commands
// through the main window, and the double click of Browse mode.

#include "tray/TrayFixture.h"

#include "browse/QNBrowsePanel.h"
#include "commands/QNCommandIds.h"
#include "tray/QNImageTrayPanel.h"
#include "frame/QNMainFrame.h"
#include "frame/QNModeView.h"

#include <QAction>
#include <QMenu>

namespace {

using QNTrayTest::TrayFixture;

// These tests check what the tray puts on the screen and how its menu and commands respond to mode
// and selection. The fixture adds pictures stored on a volume outside the repository and turns a
// menu into plain items that can be compared. The paint tests draw the tray into an image and
// compare single pixels with palette colours, a thumbnail's colour or the overlays. The menu tests
// build the tray's menu directly, while the routing test sends command ids through the main window
// and looks at the tray of its current view. Picture positions follow from cells of 120 pixels, so
// widths and coordinates belong together.
class TrayPaintMenuTest : public TrayFixture {
protected:
    // A picture on an overspill volume, with its file there and its thumbnail.
    Image* OverspillPicture(bool complete)
    {
        // The volume is made by the first call and shared by later calls in the same test. Its
        // folder, path and name are set and saved before a picture refers to it.
        if (!m_volume) {
            std::filesystem::create_directories(File("volume"));
            m_volume = Manager().NewStorage();
            m_volume->SetPath(File("volume").string());
            m_volume->SetVolumeName("Holiday disc");
            Manager().SaveStorageIfDirty(m_volume);
        }
        Image* image = Manager().CreateImage();
        image->GetRecord()->SetFormat(
            XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", 1));
        // The counter gives each picture its own file, away1.jpg, then away2.jpg, so a later one
        // does not overwrite an earlier one in the shared folder.
        const std::string name = "away" + std::to_string(++m_count) + ".jpg";
        image->GetRecord()->SetOverspillFileName(name);
        image->SetStorage(m_volume);
        // From here on the pointer returned by the manager is used, not the one passed in.
        image = Manager().InsertNewImage(image);
        // The file has to exist before the next step, which makes the thumbnail from it.
        WritePicture((File("volume") / name).string(), QSize(100, 100), Qt::red);
        // EXPECT rather than ASSERT: an ASSERT returns without a value and cannot be used in a
        // function that returns a picture.
        EXPECT_TRUE(QNImageTray::StoreThumbnailFromFile(image));
        image->GetRecord()->SetCataloguingComplete(complete);
        image->Save();
        return image;
    }

    // The menu as "id enabled" per item (0 for a separator, -1 for the sort sub-menu), and the
    // label keys of the items in order.
    struct MenuItem {
        int id;
        bool enabled;
        QString text;
        // Lets EXPECT_EQ compare whole items, so that id, enabling and text must all agree.
        bool operator==(const MenuItem& o) const { return id == o.id && enabled == o.enabled && text == o.text; }
    };
    // Separators are tested first and sub-menus second, because only the remaining actions are
    // taken to carry a command id in their data. A separator is entered as enabled with an empty
    // text, whatever its action says.
    static std::vector<MenuItem> Items(const QMenu& menu)
    {
        std::vector<MenuItem> items;
        for (QAction* a : menu.actions()) {
            if (a->isSeparator())
                items.push_back({0, true, {}});
            else if (a->menu())
                items.push_back({-1, a->isEnabled(), a->text()});
            else
                items.push_back({a->data().toInt(), a->isEnabled(), a->text()});
        }
        return items;
    }
    // Searches the top level only and does not descend into the sort sub-menu. Separators and
    // sub-menus are skipped because an action without data would read as id 0. An absent id fails
    // the test by itself, so the returned false cannot pass for a greyed item.
    static bool Enabled(const QMenu& menu, int id)
    {
        for (QAction* a : menu.actions())
            if (!a->isSeparator() && !a->menu() && a->data().toInt() == id)
                return a->isEnabled();
        ADD_FAILURE() << "no item " << id;
        return false;
    }

    // The tray of the main window's current view.
    QNImageTray* FrameTray() const { return QNImageTray::Instance(); }

private:
    // Null until the first overspill picture is asked for. GoogleTest builds a new fixture for
    // each test, so no volume is carried over.
    Storage* m_volume = nullptr;
    int m_count = 0;
};

// Hiding the only picture leaves no visible cell but a hidden entry, which selects the notice for
// hidden images in the wording of mode 2.
TEST_F(TrayPaintMenuTest, AnEmptyTrayPaintsTheBackgroundAndTheNotice)
{
    Image* image = Picture(0);
    MakeTray(360, 300);
    tray->SetMode(2);
    Add(*tray, {image});
    tray->SelectAll(false);
    tray->HideSelected();
    ASSERT_EQ(tray->Notice(), Label("UITrayTrayImagesHiddenCheck"));
    const QImage painted = Render(*tray);
    // The expected colours come from the tray's own palette, so the test does not depend on the
    // desktop's theme.
    const QColor workspace = tray->palette().color(QPalette::Dark);
    const QColor face = tray->palette().color(QPalette::Button);
    int text = 0;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x) {
            const QRgb c = painted.pixel(x, y);
            // ASSERT inside the loops ends the test at the first wrong pixel instead of reporting
            // every one.
            ASSERT_NE(c, face.rgb()) << x << "," << y;  // no cell
            ASSERT_NE(c, QColor(Qt::magenta).rgb());    // the whole client area is covered
            if (c != workspace.rgb()) {
                ++text;
                ASSERT_GE(y, 20) << x;  // the notice starts 20 pixels down
            }
        }
    // Without this a tray that painted the background alone would pass.
    EXPECT_GT(text, 0);
}

TEST_F(TrayPaintMenuTest, CellsShowSelectionFrameAndCentredThumbnails)
{
    // 300 x 200 gives a 100 x 66 thumbnail; 100 x 300 gives 33 x 100.
    const std::vector<Image*> images = {Picture(1, QSize(300, 200), Qt::red), Picture(1, QSize(100, 300), Qt::blue)};
    // 360 pixels hold three columns of 120. The two pictures fill the first two, and the third
    // stays empty for the check at x 300.
    MakeTray(360, 300);
    Add(*tray, images);
    tray->SetSelected(1, true);
    const QImage painted = Render(*tray);
    const QPalette& pal = tray->palette();
    auto at = [&painted](int x, int y) { return painted.pixelColor(x, y); };
    // Compares the colour values only, since a QColor from the palette and one from the image may
    // differ in their internal form.
    auto is = [&pal](QColor c, QPalette::ColorRole role) { return c.rgb() == pal.color(role).rgb(); };
    // A range instead of the exact colour leaves room for small shifts from scaling or lossy
    // storage.
    auto reddish = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    auto bluish = [](QColor c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };

    // Cell 0, unselected: the button face around the picture area, the thumbnail 17 pixels
    // below the picture area's top (10 + 17 = 27) and 66 high.
    EXPECT_TRUE(is(at(7, 60), QPalette::Button));
    EXPECT_TRUE(is(at(60, 25), QPalette::Button));
    EXPECT_TRUE(reddish(at(60, 28)));
    // The thumbnail is 100 wide and fills the picture area from x 10, so x 12 is already red.
    EXPECT_TRUE(reddish(at(12, 60)));
    // Rows 27 to 92 hold the thumbnail (27 + 66 = 93): 91 is still inside, 94 is below it.
    EXPECT_TRUE(reddish(at(60, 91)));
    EXPECT_TRUE(is(at(60, 94), QPalette::Button));
    // Cell 1, selected: a 5-pixel highlight frame, the thumbnail centred across (33 wide).
    EXPECT_TRUE(is(at(120 + 7, 60), QPalette::Highlight));
    EXPECT_TRUE(is(at(120 + 60, 6), QPalette::Highlight));
    // The picture area ends at 110 and the lower part of the frame takes the next 5 rows, 110 to
    // 114.
    EXPECT_TRUE(is(at(120 + 60, 113), QPalette::Highlight));
    // The frame begins 5 pixels inside the cell, so x 4 still shows the button face.
    EXPECT_TRUE(is(at(120 + 4, 60), QPalette::Button));
    // The margin is (100 - 33) / 2, about 33 pixels, so the thumbnail starts near x 43 of the
    // cell. At x 30 the highlight shows through the picture area itself.
    EXPECT_TRUE(is(at(120 + 30, 60), QPalette::Highlight));  // left of the 33-pixel thumbnail
    EXPECT_TRUE(bluish(at(120 + 60, 60)));
    EXPECT_TRUE(bluish(at(120 + 60, 12)));
    // Beyond the last cell: the workspace colour.
    EXPECT_TRUE(is(at(300, 60), QPalette::Dark));
}

// The expected overlays are read from the main window, so this test needs the whole frame and uses
// the tray of its mode 3 view.
TEST_F(TrayPaintMenuTest, OverlaysMarkOverspilledAndCompletePictures)
{
    MakeFrame();
    // Wider than the test screen lets a window open: both cells stand in one row.
    frame->setGeometry(80, 60, 1200, 800);
    Switch(3);
    QNImageTray* t = FrameTray();
    ASSERT_NE(t, nullptr);
    Image* both = OverspillPicture(true);
    Image* plain = Picture(1, QSize(100, 100), Qt::red);
    t->AddImageWithThumbnail(both, false);
    t->AddImageWithThumbnail(plain, false);
    // A new QImage has undefined contents; what the checks read is what DrawTray painted.
    QImage painted(t->ClientWidth(), t->ClientHeight(), QImage::Format_RGB32);
    {
        // The block ends the painter before the image is read.
        QPainter p(&painted);
        t->DrawTray(p);
    }
    // The conversion gives both overlays an alpha channel in a known layout, which the check below
    // relies on.
    const QImage overspill = frame->GetOverspillOverlay().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage complete = frame->GetCompleteOverlay().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(overspill.size(), QSize(32, 32));
    ASSERT_EQ(complete.size(), QSize(32, 32));

    // Where an overlay pixel is drawn (opaque, not black) the cell shows it; elsewhere the
    // picture stays. The picture area of cell 0 is (10, 10)-(110, 110); of cell 1 from x 130.
    auto check = [&](const QImage& overlay, int x0, int y0, int plainX) {
        int drawn = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // Opaque black counts as not drawn, like full transparency. Half-transparent
                // pixels of other colours fall into neither branch and are not compared.
                const QRgb o = overlay.pixel(x, y);
                const QColor got = painted.pixelColor(x0 + x, y0 + y);
                if (qAlpha(o) == 255 && (o & 0xFFFFFF) != 0) {
                    ++drawn;
                    EXPECT_EQ(got.rgb(), o | 0xFF000000) << x << "," << y;
                } else if (qAlpha(o) == 0 || (o & 0xFFFFFF) == 0) {
                    // The second picture has the same size and colour but no overlay, so the same
                    // spot in its cell shows what the bare picture looks like.
                    EXPECT_EQ(got, painted.pixelColor(plainX + x, y0 + y)) << x << "," << y;
                }
            }
        // Guards against an overlay without drawn pixels, for which the comparison above would
        // prove little.
        EXPECT_GT(drawn, 0);
    };
    // Bottom right corner of the picture area: 110 - 32 = 78 in both directions.
    check(overspill, 78, 78, 120 + 78);
    // Bottom left corner: x starts at 10 with the picture area, y again at 78.
    check(complete, 10, 78, 120 + 10);
}

TEST_F(TrayPaintMenuTest, MenuItemsAndTheirEnabling)
{
    MakeTray(360, 300);
    Image* away = OverspillPicture(false);
    Image* done = Picture(1);
    done->GetRecord()->SetCataloguingComplete(true);
    Image* plain = Picture(1);
    Add(*tray, {away, done, plain});

    using namespace QNCommand;
    {
        QMenu menu;
        tray->BuildTrayMenu(menu, 3);
        const std::vector<MenuItem> items = Items(menu);
        const std::vector<std::pair<int, const char*>> expected = {
            {TraySelectAll, "MenuTraySelectAll"}, {TrayDeselectAll, "MenuTrayDeselectAll"},
            {TraySelectInverse, "MenuTraySelectInverse"}, {0, nullptr},
            {TrayHideSelected, "MenuTrayHideSelected"}, {TrayHideNotSelected, "MenuTrayHideNotSelected"},
            {TrayShowAll, "MenuTrayShowAll"}, {0, nullptr}, {TrayRefreshThumbs, "MenuTrayRefreshThumbs"},
            {0, nullptr}, {Reimport, "MenuTrayReimport"}, {0, nullptr},
            {CatalogueComplete, "MenuTrayCatalogueComplete"}, {CatalogueIncomplete, "MenuTrayCatalogueIncomplete"},
            {0, nullptr}, {-1, "MenuTraySortBy"}};
        // Fatal, because the loop indexes both lists with the same counter.
        ASSERT_EQ(items.size(), expected.size());
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].id, expected[i].first) << i;
            // Separators have no label key, so only their id and place are checked.
            if (expected[i].second) {
                EXPECT_EQ(items[i].text, Label(expected[i].second)) << i;
            }
        }
        // Nothing selected: the items on the selection are greyed.
        for (int id : {Reimport, CatalogueComplete, CatalogueIncomplete})
            EXPECT_FALSE(Enabled(menu, id)) << id;
        // The sort sub-menu is the last action, as the expected list above requires.
        QMenu* sort = menu.actions().back()->menu();
        const std::vector<std::pair<int, const char*>> sorts = {
            {TraySortCreatedAscending, "MenuTraySortCreatedAscending"},
            {TraySortCreatedDescending, "MenuTraySortCreatedDescending"},
            {TraySortImportedAscending, "MenuTraySortImportedAscending"},
            {TraySortImportedDescending, "MenuTraySortImportedDescending"},
            {TraySortModifiedAscending, "MenuTraySortModifiedAscending"},
            {TraySortModifiedDescending, "MenuTraySortModifiedDescending"},
            {TraySortSizeAscending, "MenuTraySortSizeAscending"}, {TraySortSizeDescending, "MenuTraySortSizeDescending"}};
        // The sort items are expected to be enabled even though nothing is selected.
        const std::vector<MenuItem> sortItems = Items(*sort);
        ASSERT_EQ(sortItems.size(), sorts.size());
        for (size_t i = 0; i < sorts.size(); ++i)
            EXPECT_EQ(sortItems[i], (MenuItem{sorts[i].first, true, Label(sorts[i].second)})) << i;
    }

    struct Case {
        int mode;
        // Indexes into the array of the three pictures below: 0 is away, 1 is done, 2 is plain.
        std::vector<int> selected;
        bool reimport, complete, incomplete;
    };
    // Reimport needs a selected picture outside the repository, here only away. In mode 3 each
    // mark needs a selected picture that lacks it: done alone can only be made incomplete, plain
    // alone only complete, and away with done allows both, in either order. In modes 4 and 2 the
    // marks stay off even for such a mixed selection.
    for (const Case& c : {Case{3, {0, 1}, true, true, true}, Case{3, {1, 0}, true, true, true},
                          Case{3, {1}, false, false, true}, Case{3, {2}, false, true, false},
                          Case{4, {0, 1}, true, false, false}, Case{2, {0, 1, 2}, true, false, false}}) {
        // Emptying the tray first makes the selection after SelectAll exactly the pictures of this
        // case.
        tray->Clear(false);
        Image* all[] = {away, done, plain};
        for (int i : c.selected)
            tray->AddImageWithThumbnail(all[i], false);
        tray->SelectAll(false);
        QMenu menu;
        tray->BuildTrayMenu(menu, c.mode);
        EXPECT_EQ(Enabled(menu, Reimport), c.reimport) << c.mode;
        EXPECT_EQ(Enabled(menu, CatalogueComplete), c.complete) << c.mode;
        EXPECT_EQ(Enabled(menu, CatalogueIncomplete), c.incomplete) << c.mode;
        for (int id : {TraySelectAll, TrayShowAll, TrayRefreshThumbs})
            EXPECT_TRUE(Enabled(menu, id));
    }
}

TEST_F(TrayPaintMenuTest, TheMainWindowRoutesTheTrayCommands)
{
    // With equal heights the widths decide the area: 30000, 10000 and 20000, so ascending order is
    // 1, 2, 0.
    const std::vector<Image*> images = {Picture(1, QSize(300, 100)), Picture(1, QSize(100, 100)),
                                        Picture(1, QSize(200, 100))};
    Image* done = images[1];
    done->GetRecord()->SetCataloguingComplete(true);
    MakeFrame();
    Switch(4);
    QNImageTray* t = FrameTray();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetMode(), 4);
    for (Image* image : images)
        t->AddImageWithThumbnail(image, false);

    using namespace QNCommand;
    EXPECT_TRUE(frame->ExecuteCommand(TraySelectAll));
    EXPECT_EQ(t->GetSelectedCount(), 3);
    // Inverting a full selection leaves none, which shows that the command reached the same tray.
    frame->ExecuteCommand(TraySelectInverse);
    EXPECT_EQ(t->GetSelectedCount(), 0);
    t->SetSelected(0, true);
    frame->ExecuteCommand(TrayHideSelected);
    EXPECT_EQ(t->GetHiddenCount(), 1);
    frame->ExecuteCommand(TrayShowAll);
    EXPECT_EQ(t->GetHiddenCount(), 0);
    frame->ExecuteCommand(TraySortSizeAscending);
    EXPECT_EQ(t->VisibleImages(), (std::vector<Image*>{images[1], images[2], images[0]}));
    frame->ExecuteCommand(TraySortSizeDescending);
    EXPECT_EQ(t->VisibleImages(), (std::vector<Image*>{images[0], images[2], images[1]}));
    // The cataloguing marks are not served in Search mode.
    t->SelectAll(false);
    EXPECT_FALSE(frame->QueryCommand(CatalogueIncomplete).IsEnabled());

    // In Catalogue mode the view serves them on its tray's selection.
    Switch(3);
    // The tray is fetched again because each view has its own; the old pointer belongs to the
    // Search view.
    t = FrameTray();
    ASSERT_NE(t, nullptr);
    // A loader still at work could add entries after the Clear and shift the indexes used below,
    // so the test first waits for it, at most five seconds.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QNImageTray::IsLoaderRunning(); }, 5000));
    t->Clear(false);
    t->AddImageWithThumbnail(images[0], false);
    t->AddImageWithThumbnail(done, false);
    // Both pictures are in the tray, but none is selected yet.
    EXPECT_FALSE(frame->QueryCommand(CatalogueComplete).IsEnabled());
    t->SetSelected(1, true);
    // The only selected picture is already complete, so just the opposite command is offered.
    EXPECT_FALSE(frame->QueryCommand(CatalogueComplete).IsEnabled());
    EXPECT_TRUE(frame->QueryCommand(CatalogueIncomplete).IsEnabled());
    frame->ExecuteCommand(CatalogueIncomplete);
    EXPECT_FALSE(done->GetRecord()->GetCataloguingComplete());
    t->SelectAll(false);
    // Both pictures are incomplete at this point, the second through the command before, so the
    // command has to change each of them.
    frame->ExecuteCommand(CatalogueComplete);
    EXPECT_TRUE(images[0]->GetRecord()->GetCataloguingComplete());
    EXPECT_TRUE(done->GetRecord()->GetCataloguingComplete());

    // The main menu has no tray: the commands are disabled there.
    Switch(1);
    EXPECT_EQ(FrameTray(), nullptr);
    EXPECT_FALSE(frame->QueryCommand(TraySelectAll).IsEnabled());
}

TEST_F(TrayPaintMenuTest, DoubleClickOpensTheDetailsInBrowseModeOnly)
{
    const std::vector<Image*> images = Pictures(3);
    std::vector<Image*> opened;
    // The replacement runner records the picture instead of showing its details. It holds a
    // reference to the local list, so it must not stay installed after this test.
    const QNImageTray::DetailsRunner previous =
        QNImageTray::SetDetailsRunner([&opened](Image* image) { opened.push_back(image); });
    MakeTray(360, 300);
    Add(*tray, images);
    tray->SetSelected(0, true);
    // The point lies in the middle of cell 1, so a picture is hit and only the tray's setting
    // keeps the details closed.
    QTest::mouseDClick(tray->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(180, 60));
    EXPECT_TRUE(opened.empty());

    // Browse mode: the browse panel's tray.
    tray.reset();
    QNBrowsePanel panel;
    panel.resize(360, 300);
    panel.show();
    QNImageTray* t = panel.GetTray();
    EXPECT_TRUE(t->GetDetailsOnDoubleClick());
    // The tray fills the panel, so its coordinates are those of the panel and three columns fit
    // again.
    EXPECT_EQ(t->geometry(), QRect(0, 0, 360, 300));
    EXPECT_EQ(t->objectName(), "id59649");
    for (Image* image : images)
        t->AddImageWithThumbnail(image, false);
    t->LayoutTray(false);
    t->SetSelected(0, true);
    // Below the last row nothing opens.
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(180, 180));
    EXPECT_TRUE(opened.empty());
    t->SetSelected(0, true);
    // With Ctrl the clicks before the double click keep the other marks.
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(180, 60));
    // Exactly one entry: the double click runs the details once, for the picture under the
    // pointer.
    EXPECT_EQ(opened, (std::vector<Image*>{images[1]}));
    // The entry is selected; the other marks stay.
    EXPECT_EQ(t->SelectedImages(), (std::vector<Image*>{images[0], images[1]}));
    EXPECT_EQ(t->CurrentImage(), images[1]);
    // Put back before the list goes out of scope. The checks above are all EXPECT, so a failed one
    // still gets here; an ASSERT would leave the test early and skip this line.
    QNImageTray::SetDetailsRunner(previous);
}

} // namespace
