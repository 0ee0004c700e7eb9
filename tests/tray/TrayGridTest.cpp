// The tray's grid: layout and hit test, clicks with Ctrl and Shift in both selection styles,
// drag, hide and show, removal, sorting (dates partly or wholly unknown), the current picture
// and the empty notice per mode; the selection counts the tray keeps against a recount.

#include "tray/TrayFixture.h"

#include "tray/QNRefreshablePanel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include "model/records/Storage.h"

#include <climits>
#include <functional>

namespace {

using QNTrayTest::TrayFixture;

class TrayGridTest : public TrayFixture {
protected:
    // The centre of the cell at (column, row) in client coordinates.
    static QPoint Cell(int column, int row) { return QPoint(column * 120 + 60, row * 120 + 60); }

    void Click(int column, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(tray->viewport(), Qt::LeftButton, modifiers, Cell(column, row));
    }
    void ClickAt(QPoint p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(tray->viewport(), Qt::LeftButton, modifiers, p);
    }

    void SetWindowsStyle(bool on) { XercesConfigurationFile::Instance().SetBool("WindowsSelectionStyle", on); }

    std::vector<int> Selected() const
    {
        std::vector<int> indexes;
        for (int i = 0; i < tray->GetVisibleCount(); ++i)
            if (tray->IsSelected(i))
                indexes.push_back(i);
        return indexes;
    }

    // A panel that counts its refreshes.
    struct CountingPanel : QNRefreshablePanel {
        CountingPanel() { RegisterPanel(this); }
        ~CountingPanel() override { UnregisterPanel(this); }
        bool IsUnchanged() override { return true; }
        void ConfirmSave() override {}
        void Refresh() override { ++refreshes; }
        int refreshes = 0;
    };
};

TEST_F(TrayGridTest, ColumnsRowsAndContentHeightFollowTheClientSize)
{
    const std::vector<Image*> images = Pictures(9);
    struct Case {
        int width;
        int columns;
    };
    for (const Case& c : {Case{100, 1}, Case{120, 1}, Case{239, 1}, Case{240, 2}, Case{480, 4}, Case{500, 4}}) {
        MakeTray(c.width, 600);
        Add(*tray, images);
        EXPECT_EQ(tray->ColumnCount(), c.columns) << c.width;
    }
    // 9 entries in 4 columns: 3 rows, 360 pixels; they fit into 600.
    EXPECT_EQ(tray->RowCount(), 3);
    EXPECT_EQ(tray->ContentHeight(), 360);
    EXPECT_TRUE(tray->FitsClient());
    EXPECT_EQ(tray->PageHeight(), 0);
    EXPECT_EQ(tray->ScrollPos(), 0);
}

TEST_F(TrayGridTest, HitTestAtTheEdges)
{
    const std::vector<Image*> images = Pictures(5);
    MakeTray(480, 300);
    Add(*tray, images);
    EXPECT_EQ(tray->TrayHitTest(0, 0), 0);
    EXPECT_EQ(tray->TrayHitTest(119, 119), 0);
    EXPECT_EQ(tray->TrayHitTest(120, 0), 1);
    EXPECT_EQ(tray->TrayHitTest(60, 180), 4);
    EXPECT_EQ(tray->TrayHitTest(180, 180), -1);  // beyond the last entry
    EXPECT_EQ(tray->TrayHitTest(479, 0), 3);
    EXPECT_EQ(tray->TrayHitTest(480, 0), -1);    // column 4 does not exist
    EXPECT_EQ(tray->TrayHitTest(481, 0), -1);
    EXPECT_EQ(tray->TrayHitTest(-1, 0), -1);
    EXPECT_EQ(tray->TrayHitTest(0, 301), -1);
    EXPECT_EQ(tray->TrayHitTest(0, 250), -1);    // row 2 does not exist

    // Narrower than a cell: the client width itself still lies in column 0.
    MakeTray(100, 300);
    Add(*tray, images);
    EXPECT_EQ(tray->TrayHitTest(100, 10), 0);
}

TEST_F(TrayGridTest, ScrollingIsClampedAndFollowsTheHitTest)
{
    const std::vector<Image*> images = Pictures(12);
    MakeTray(240, 250);
    Add(*tray, images);
    // The scroll bar takes part of the width; the grid keeps whatever columns fit.
    const int columns = tray->ColumnCount();
    const int rows = (12 + columns - 1) / columns;
    ASSERT_FALSE(tray->FitsClient());
    EXPECT_EQ(tray->PageHeight(), tray->ClientHeight());
    tray->VScroll(QNImageTray::LineDown);
    EXPECT_EQ(tray->ScrollPos(), 10);
    tray->VScroll(QNImageTray::LineUp);
    tray->VScroll(QNImageTray::LineUp);
    EXPECT_EQ(tray->ScrollPos(), 0);
    tray->VScroll(QNImageTray::ThumbTrack, 100000);
    EXPECT_EQ(tray->ScrollPos(), rows * 120 - tray->ClientHeight());
    tray->VScroll(QNImageTray::OtherScroll);
    EXPECT_EQ(tray->ScrollPos(), rows * 120 - tray->ClientHeight());
    tray->VScroll(QNImageTray::ThumbTrack, 130);
    EXPECT_EQ(tray->TrayHitTest(0, 0), columns);  // row 1 at the top
    tray->VScroll(QNImageTray::PageUp);
    EXPECT_EQ(tray->ScrollPos(), 0);

    // The wheel: a notch towards the user moves down by the system's lines per notch.
    auto wheel = [this](int delta) {
        const QPointF at(60, 60);
        QWheelEvent e(at, tray->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(tray->viewport(), &e);
    };
    wheel(-120);
    EXPECT_EQ(tray->ScrollPos(), 10 * QApplication::wheelScrollLines());
    wheel(120);
    EXPECT_EQ(tray->ScrollPos(), 0);
    // A touchpad's eighths of a notch add up: nothing is dropped below a full notch.
    for (int i = 0; i < 8; ++i)
        wheel(-15);
    EXPECT_EQ(tray->ScrollPos(), 10 * QApplication::wheelScrollLines());
    tray->VScroll(QNImageTray::ThumbTrack, 0);

    // Fewer entries: the content fits again and the position goes back to 0.
    tray->VScroll(QNImageTray::PageDown);
    tray->SelectAll(false);
    tray->RemoveSelected(false);
    EXPECT_TRUE(tray->FitsClient());
    EXPECT_EQ(tray->ScrollPos(), 0);
}

TEST_F(TrayGridTest, WindowsStyleClicks)
{
    const std::vector<Image*> images = Pictures(8);
    MakeTray(480, 300);
    Add(*tray, images);
    ASSERT_TRUE(tray->WindowsSelectionStyle());
    CountingPanel panel;

    Click(1, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    EXPECT_EQ(tray->CurrentImage(), images[1]);
    EXPECT_EQ(panel.refreshes, 1);  // on release

    // The only selected entry again: nothing changes, nothing refreshes.
    Click(1, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{1}));
    EXPECT_EQ(panel.refreshes, 1);

    Click(3, 0, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
    EXPECT_EQ(tray->CurrentImage(), images[3]);
    Click(1, 0, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{3}));
    // The last click left its entry unselected: the only selected picture is the current one.
    EXPECT_EQ(tray->CurrentImage(), images[3]);

    Click(2, 1);
    EXPECT_EQ(Selected(), (std::vector<int>{6}));

    // Empty space: Ctrl keeps the selection, a plain click clears it.
    ClickAt(QPoint(60, 260), Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{6}));
    const int before = panel.refreshes;
    ClickAt(QPoint(60, 260));
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(tray->AnchorIndex(), -1);
    EXPECT_GT(panel.refreshes, before);
    EXPECT_EQ(tray->CurrentImage(), nullptr);
}

TEST_F(TrayGridTest, ClassicStyleClicks)
{
    SetWindowsStyle(false);
    const std::vector<Image*> images = Pictures(8);
    MakeTray(480, 300);
    Add(*tray, images);

    Click(0, 0);
    Click(2, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2}));
    Click(2, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
    // Ctrl selects the one entry alone.
    Click(3, 1, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{7}));
    // Empty space changes nothing.
    ClickAt(QPoint(60, 250));
    EXPECT_EQ(Selected(), (std::vector<int>{7}));

    // The setting is read again at the next click.
    SetWindowsStyle(true);
    Click(0, 0);
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
    EXPECT_TRUE(tray->WindowsSelectionStyle());
}

TEST_F(TrayGridTest, ShiftSelectsTheRectangleOfExistingEntries)
{
    // 4 columns, 10 entries: the last row holds 8 and 9 only.
    const std::vector<Image*> images = Pictures(10);
    MakeTray(480, 400);
    Add(*tray, images);
    for (bool windows : {true, false}) {
        SetWindowsStyle(windows);
        tray->DeselectAll(false);
        Click(3, 0, windows ? Qt::NoModifier : Qt::ControlModifier);
        Click(0, 2, Qt::ShiftModifier);
        EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})) << windows;

        tray->DeselectAll(false);
        Click(1, 0, windows ? Qt::NoModifier : Qt::ControlModifier);
        Click(2, 1, Qt::ShiftModifier);
        EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 5, 6})) << windows;
        EXPECT_EQ(tray->AnchorIndex(), 6);
        // Other marks stay: a second rectangle (anchor 6, click 9) adds to the first.
        Click(1, 2, Qt::ShiftModifier);
        EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 5, 6, 9})) << windows;
    }
    // Without a selected anchor Shift changes nothing.
    tray->DeselectAll(false);
    Click(0, 0, Qt::ShiftModifier);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(TrayGridTest, DragSetsTheMarksOfTheAnchor)
{
    const std::vector<Image*> images = Pictures(8);
    MakeTray(480, 300);
    Add(*tray, images);
    QWidget* view = tray->viewport();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, Cell(0, 0));
    auto move = [view](QPoint p) {
        QMouseEvent e(QEvent::MouseMove, p, view->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &e);
    };
    move(Cell(1, 0));
    move(Cell(2, 0));
    move(Cell(2, 1));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, Cell(2, 1));
    EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 6}));
    EXPECT_EQ(tray->AnchorIndex(), 6);
}

TEST_F(TrayGridTest, SelectionCommandsHideShowAndRemove)
{
    const std::vector<Image*> images = Pictures(6);
    MakeTray(480, 300);
    Add(*tray, images);
    tray->SetSelected(1, true);
    tray->SetSelected(4, true);
    tray->InvertSelection(false);
    EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 3, 5}));
    EXPECT_EQ(tray->AnchorIndex(), -1);

    tray->DeselectAll(false);
    tray->SetSelected(1, true);
    tray->SetSelected(4, true);
    tray->HideSelected();
    EXPECT_EQ(tray->VisibleImages(), (std::vector<Image*>{images[0], images[2], images[3], images[5]}));
    EXPECT_EQ(tray->HiddenImages(), (std::vector<Image*>{images[1], images[4]}));
    EXPECT_EQ(tray->GetSelectedCount(), 0);
    EXPECT_EQ(tray->GetTotalCount(), 6);

    tray->SetSelected(0, true);
    tray->HideNotSelected();
    EXPECT_EQ(tray->VisibleImages(), (std::vector<Image*>{images[0]}));
    EXPECT_EQ(tray->HiddenImages(),
              (std::vector<Image*>{images[1], images[4], images[2], images[3], images[5]}));

    // Show all: the hidden ones come back at the end, unselected.
    tray->ShowAll();
    EXPECT_EQ(tray->VisibleImages(),
              (std::vector<Image*>{images[0], images[1], images[4], images[2], images[3], images[5]}));
    EXPECT_EQ(Selected(), (std::vector<int>{0}));
    EXPECT_EQ(tray->GetHiddenCount(), 0);

    tray->SelectAll(false);
    tray->SetSelected(0, false);
    tray->RemoveSelected(false);
    EXPECT_EQ(tray->VisibleImages(), (std::vector<Image*>{images[0]}));
    // The pictures themselves stay.
    EXPECT_EQ(Manager().GetImageById(images[1]->GetImageId()), images[1]);
    tray->Clear(false);
    EXPECT_EQ(tray->GetTotalCount(), 0);
}

TEST_F(TrayGridTest, ForgettingAPictureDropsItsEntriesAndItsWatcher)
{
    const std::vector<Image*> images = Pictures(3);
    MakeTray(480, 300);
    Add(*tray, images);
    tray->SetSelected(2, true);
    tray->HideSelected();
    tray->WatchImageFolder(images[2]);
    EXPECT_EQ(QNImageTray::WatchedImage(), images[2]);
    tray->ForgetImage(images[2]);
    EXPECT_EQ(QNImageTray::WatchedImage(), nullptr);
    EXPECT_EQ(tray->GetHiddenCount(), 0);
    tray->WatchImageFolder(images[0]);
    tray->ForgetImage(images[1]);
    EXPECT_EQ(QNImageTray::WatchedImage(), images[0]);
    EXPECT_EQ(tray->VisibleImages(), (std::vector<Image*>{images[0]}));
}

// Creation dates in tray order; the sort puts unknown dates last in both directions.
TEST_F(TrayGridTest, SortingByDatesWithUnknownPartsAndByArea)
{
    const DateTime unknown;
    const DateTime noMonth(2003, DateTime::Unknown, DateTime::Unknown, DateTime::Unknown, DateTime::Unknown,
                           DateTime::Unknown);
    const std::vector<DateTime> dates = {DateTime(2004, 1, 10, 0, 0, 0), unknown, DateTime(2003, 12, 31, 0, 0, 0),
                                         noMonth, DateTime(2003, 5, 1, 10, 0, 0), unknown,
                                         DateTime(2003, 5, 1, 10, 0, 0)};
    std::vector<Image*> images;
    for (size_t i = 0; i < dates.size(); ++i)
        images.push_back(Picture(1, QSize(40 + 10 * static_cast<int>(i), 40), Qt::red, dates[i]));
    MakeTray(480, 600);
    Add(*tray, images);
    tray->SetSelected(0, true);
    tray->SetSelected(3, true);

    tray->SortTray(QNImageTray::SortCreatedAscending, true);
    // A year without a month comes after every month of that year.
    EXPECT_EQ(tray->VisibleImages(), (std::vector<Image*>{images[4], images[6], images[2], images[3], images[0],
                                                          images[1], images[5]}));
    tray->SortTray(QNImageTray::SortCreatedDescending, true);
    EXPECT_EQ(tray->VisibleImages(), (std::vector<Image*>{images[0], images[3], images[2], images[4], images[6],
                                                          images[1], images[5]}));
    // The marks travel with their entries; the anchor is gone.
    EXPECT_EQ(tray->SelectedImages(), (std::vector<Image*>{images[0], images[3]}));
    EXPECT_EQ(tray->AnchorIndex(), -1);
    EXPECT_FALSE(tray->AnchorSelected());

    // The unstable sort (as the commands run it) gives the same order of distinct keys.
    tray->SortTray(QNImageTray::SortCreatedAscending, false);
    const std::vector<Image*> order = tray->VisibleImages();
    EXPECT_EQ(std::vector<Image*>(order.begin() + 2, order.end()),
              (std::vector<Image*>{images[2], images[3], images[0], images[1], images[5]}));

    // Width x height: 40 x 40 ... 100 x 40 (the files' sizes, recorded with the thumbnails).
    tray->SortTray(QNImageTray::SortAreaDescending, false);
    EXPECT_EQ(tray->VisibleImages(), (std::vector<Image*>{images[6], images[5], images[4], images[3], images[2],
                                                          images[1], images[0]}));
    tray->SortTray(QNImageTray::SortAreaAscending, false);
    EXPECT_EQ(tray->VisibleImages(), images);
}

TEST_F(TrayGridTest, SortingManyEqualAndUnknownDatesStaysInRange)
{
    // Many entries with equal and partly unknown dates: the unstable sort needs a strict weak
    // order, or it runs past the range.
    std::vector<Image*> images;
    for (int i = 0; i < 60; ++i) {
        DateTime d(2003, i % 3 == 0 ? DateTime::Unknown : 5, DateTime::Unknown, DateTime::Unknown, DateTime::Unknown,
                   DateTime::Unknown);
        Image* image = Manager().CreateImage();
        image->GetRecord()->SetFormat(
            XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", 1));
        image->SetStorage(Manager().GetStorageById(1));
        image = Manager().InsertNewImage(image);
        image->GetRecord()->SetCreationDateTime(d);
        images.push_back(image);
    }
    MakeTray(480, 600);
    Add(*tray, images);
    for (int kind : {QNImageTray::SortCreatedAscending, QNImageTray::SortCreatedDescending}) {
        tray->SortTray(kind, false);
        const std::vector<Image*> order = tray->VisibleImages();
        ASSERT_EQ(order.size(), images.size());
        const bool ascending = kind == QNImageTray::SortCreatedAscending;
        for (size_t i = 0; i < order.size(); ++i) {
            const bool noMonth = order[i]->GetRecord()->GetCreationDateTime().GetMonth() == DateTime::Unknown;
            EXPECT_EQ(noMonth, ascending ? i >= 40 : i < 20) << kind << " " << i;
        }
    }
}

TEST_F(TrayGridTest, CurrentImageAfterSortIsTheOnlySelectedOrNone)
{
    const std::vector<Image*> images = {Picture(1, QSize(80, 40)), Picture(1, QSize(40, 40)),
                                        Picture(1, QSize(60, 40))};
    MakeTray(480, 300);
    Add(*tray, images);
    Click(0, 0);
    Click(2, 0, Qt::ControlModifier);
    EXPECT_EQ(tray->CurrentImage(), images[2]);
    tray->SortTray(QNImageTray::SortAreaAscending, false);
    ASSERT_EQ(tray->VisibleImages(), (std::vector<Image*>{images[1], images[2], images[0]}));
    // Two selected and no anchor: none is current, although the old anchor's place (2) now
    // holds a selected picture.
    EXPECT_EQ(tray->CurrentImage(), nullptr);
    // One selected: that one, wherever the sort put it.
    tray->SetSelected(2, false);
    ASSERT_EQ(tray->SelectedImages(), (std::vector<Image*>{images[2]}));
    tray->SortTray(QNImageTray::SortAreaDescending, false);
    EXPECT_EQ(tray->CurrentImage(), images[2]);
}

TEST_F(TrayGridTest, EmptyNoticePerMode)
{
    struct Case {
        int mode;
        const char* empty;
        const char* hidden;
    };
    const std::vector<Case> cases = {
        {2, "UITrayTrayNoImagesCheck", "UITrayTrayImagesHiddenCheck"},
        {3, "UITrayTrayNoImagesCatalogue", "UITrayTrayImagesHiddenCatalogue"},
        {4, "UITrayTrayNoImagesSearch", "UITrayTrayImagesHiddenSearch"},
        {5, "UITrayTrayNoImagesBrowse", "UITrayTrayImagesHiddenBrowse"},
    };
    Image* image = Picture(0);  // a new picture: Browse still says the catalogue holds none
    MakeTray(480, 300);
    for (const Case& c : cases) {
        tray->Clear(false);
        tray->SetMode(c.mode);
        tray->LayoutTray(false);
        EXPECT_EQ(tray->Notice(), Label(c.empty)) << c.mode;
        tray->AddImageWithThumbnail(image, false);
        EXPECT_TRUE(tray->Notice().isEmpty()) << c.mode;
        tray->SelectAll(false);
        tray->HideSelected();
        EXPECT_EQ(tray->Notice(), Label(c.hidden)) << c.mode;
    }
    // Browse mode with accepted pictures in the catalogue and nothing chosen.
    Picture(1);
    tray->Clear(false);
    EXPECT_EQ(tray->Notice(), Label("UITrayTrayNoSelectedImagesBrowse"));
    // The main menu keeps the notice as it was.
    tray->SetMode(1);
    tray->LayoutTray(false);
    EXPECT_EQ(tray->Notice(), Label("UITrayTrayNoSelectedImagesBrowse"));
}

TEST_F(TrayGridTest, CataloguingMarksAreStoredAtOnce)
{
    const std::vector<Image*> images = Pictures(3);
    images[2]->GetRecord()->SetCataloguingComplete(true);
    MakeTray(480, 300);
    Add(*tray, images);
    tray->SetSelected(0, true);
    tray->MarkSelectedComplete();
    EXPECT_TRUE(images[0]->GetRecord()->GetCataloguingComplete());
    EXPECT_FALSE(images[1]->GetRecord()->GetCataloguingComplete());
    tray->SelectAll(false);
    tray->MarkSelectedIncomplete();
    for (Image* image : images)
        EXPECT_FALSE(image->GetRecord()->GetCataloguingComplete());
    EXPECT_EQ(Sql("SELECT cataloguingComplete FROM QNImage ORDER BY imageId;"), "N\nN\nN");
    tray->SetSelected(1, false);
    tray->MarkSelectedComplete();
    EXPECT_EQ(Sql("SELECT cataloguingComplete FROM QNImage ORDER BY imageId;"), "Y\nN\nY");
}


// The counts the tray keeps (selected, outside the repository, marked complete) agree with a
// recount of the marks after every kind of selection change, so that the status line and the
// command rules never need a pass over the selection of their own.
TEST_F(TrayGridTest, KeptSelectionCountsEqualARecountAfterEveryChange)
{
    const std::vector<Image*> images = Pictures(10);
    images[1]->GetRecord()->SetCataloguingComplete(true);
    images[4]->GetRecord()->SetCataloguingComplete(true);
    // Picture 7 on a storage that is not the repository.
    Storage* outside = Manager().NewStorage();
    outside->SetVolumeName("Volume");
    outside->SetPath("/media/volume");
    Manager().SaveStorageIfDirty(outside);
    images[7]->SetStorage(outside);
    MakeTray(480, 300);
    Add(*tray, images);

    auto check = [&](const char* what) {
        int selected = 0;
        bool anyOutside = false, anyComplete = false, anyIncomplete = false;
        for (Image* image : tray->SelectedImages()) {
            ++selected;
            anyOutside = anyOutside || !image->GetStorage()->IsRepository();
            const bool complete = image->GetRecord()->GetCataloguingComplete();
            anyComplete = anyComplete || complete;
            anyIncomplete = anyIncomplete || !complete;
        }
        EXPECT_EQ(tray->GetSelectedCount(), selected) << what;
        EXPECT_EQ(tray->AnySelectedOutsideRepository(), anyOutside) << what;
        EXPECT_EQ(QNImageTray::AnySelected(true), anyComplete) << what;
        EXPECT_EQ(QNImageTray::AnySelected(false), anyIncomplete) << what;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"set one", [&] { tray->SetSelected(7, true); }},
        {"set the same again", [&] { tray->SetSelected(7, true); }},
        {"set another", [&] { tray->SetSelected(1, true); }},
        {"unset one", [&] { tray->SetSelected(7, false); }},
        {"click", [&] { Click(0, 0); }},
        {"ctrl click", [&] { Click(3, 0, Qt::ControlModifier); }},
        {"ctrl click outside picture", [&] { Click(3, 1, Qt::ControlModifier); }},
        {"shift rectangle", [&] { Click(1, 1, Qt::ShiftModifier); }},
        {"mark complete", [&] { tray->MarkSelectedComplete(); }},
        {"mark incomplete", [&] { tray->MarkSelectedIncomplete(); }},
        {"select all", [&] { tray->SelectAll(false); }},
        {"invert", [&] { tray->InvertSelection(false); }},
        {"invert back", [&] { tray->InvertSelection(false); }},
        {"hide selected", [&] { tray->SetSelected(2, false); tray->HideSelected(); }},
        {"show all", [&] { tray->ShowAll(); }},
        {"hide not selected", [&] { tray->SetSelected(0, true); tray->SetSelected(5, true); tray->HideNotSelected(); }},
        {"show all again", [&] { tray->ShowAll(); tray->SelectAll(false); }},
        {"storage changed", [&] { images[7]->SetStorage(Manager().GetStorageById(1)); tray->SelectionDetailsChanged(); }},
        {"forget a selected picture", [&] { tray->ForgetImage(images[3]); }},
        {"remove selected", [&] { tray->SetSelected(0, false); tray->RemoveSelected(false); }},
        {"deselect all", [&] { tray->SelectAll(false); tray->DeselectAll(false); }},
        {"clear", [&] { tray->SelectAll(false); tray->Clear(false); }},
    };
    check("at first");
    for (const auto& [what, change] : changes) {
        change();
        check(what);
    }
}

} // namespace
