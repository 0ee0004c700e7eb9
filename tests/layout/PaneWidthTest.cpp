// Catalogue mode at the default font and at one and a half times it: clicking through
// selections of the tray and through the explorer's tree items leaves the panes where they
// are. A pane may widen once, when a text would not fit it; it never narrows by itself and a
// second round through the same choices moves nothing.

#include "LayoutFixture.h"

#include "core/Image.h"
#include "controls/QNSplitterWnd.h"
#include "explorer/QNMetadataExplorer.h"
#include "explorer/QNMetadataTree.h"
#include "frame/QNMainFrame.h"
#include "frame/QNModeView.h"
#include "tray/QNImageTray.h"

#include <QTest>
#include <QTreeWidgetItem>

#include <functional>
#include <vector>

namespace QNLayoutTest {
namespace {

// The widths of the two panes of the mode view and of the explorer's tree and blocks.
struct Widths {
    int panel = 0;
    int tray = 0;
    int tree = 0;
    int view = 0;
    bool operator==(const Widths& o) const
    {
        return panel == o.panel && tray == o.tray && tree == o.tree && view == o.view;
    }
};

QString Describe(const Widths& w)
{
    return QStringLiteral("panel %1, tray %2, tree %3, blocks %4").arg(w.panel).arg(w.tray).arg(w.tree).arg(w.view);
}

// A point inside the tray's cell of the entry, found through the tray's own hit test.
QPoint CellPoint(const QNImageTray* tray, int index)
{
    for (int y = 5; y < tray->viewport()->height(); y += 10)
        for (int x = 5; x < tray->viewport()->width(); x += 10)
            if (tray->TrayHitTest(x, y) == index)
                return {x, y};
    return {-1, -1};
}

class PaneWidthTest : public ::testing::TestWithParam<double> {};

TEST_P(PaneWidthTest, ClickingThroughSelectionsLeavesThePanesAlone)
{
    LayoutFixture fixture(GetParam());
    for (const QSize size : {QSize(1440, 810), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        QNMainFrame frame;
        frame.setGeometry(QRect(QPoint(0, 0), size));
        frame.show();
        Pump();
        frame.SetMode(3);
        Pump();
        Pump();
        QNModeView* view = frame.GetCurrentView();
        ASSERT_NE(view, nullptr);
        QNImageTray* tray = QNImageTray::Instance();
        QNMetadataExplorer* explorer = QNMetadataExplorer::Instance();
        ASSERT_NE(tray, nullptr);
        ASSERT_NE(explorer, nullptr);
        for (long id : {1L, 2L, 3L})
            tray->AddImageWithThumbnail(ImageManager::Instance().GetImageById(id), false);
        Pump();

        auto widths = [&] {
            Pump();
            Pump();
            const QList<int> inner = explorer->GetSplitter()->sizes();
            return Widths{view->GetPane(0)->width(), view->GetPane(1)->width(), inner.value(0),
                          inner.value(1)};
        };
        auto click = [&](int index, Qt::KeyboardModifiers modifiers) {
            const QPoint p = CellPoint(tray, index);
            ASSERT_GE(p.x(), 0) << "entry " << index << " is not on the screen";
            QTest::mouseClick(tray->viewport(), Qt::LeftButton, modifiers, p);
        };
        auto items = [&] {
            std::vector<QTreeWidgetItem*> all;
            QNMetadataTree* tree = explorer->GetTree();
            std::function<void(QTreeWidgetItem*)> add = [&](QTreeWidgetItem* item) {
                all.push_back(item);
                for (int i = 0; i < item->childCount(); ++i)
                    add(item->child(i));
            };
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                add(tree->topLevelItem(i));
            return all;
        };

        // The choices of one round: single pictures, both accepted ones, and with one
        // picture every item of the tree.
        std::vector<std::pair<QString, std::function<void()>>> steps = {
            {"picture 1", [&] { click(0, Qt::NoModifier); }},
            {"picture 2", [&] { click(1, Qt::NoModifier); }},
            {"pictures 1 and 2", [&] { click(0, Qt::ShiftModifier); }},
            {"picture 3", [&] { click(2, Qt::NoModifier); }},
            {"picture 1 again", [&] { click(0, Qt::NoModifier); }},
            {"tree items", [&] {
                 explorer->GetTree()->expandAll();
                 for (QTreeWidgetItem* item : items()) {
                     explorer->GetTree()->setCurrentItem(item);
                     Pump();
                 }
             }},
            {"the root again", [&] { explorer->GetTree()->setCurrentItem(explorer->GetTree()->RootItem()); }},
        };

        std::vector<Widths> first;
        Widths last = widths();
        for (const auto& [name, step] : steps) {
            step();
            const Widths now = widths();
            // Widening to fit a text is allowed, narrowing by itself is not.
            EXPECT_GE(now.panel, last.panel) << name.toStdString() << ": " << Describe(now).toStdString();
            first.push_back(now);
            last = now;
        }
        // The second round finds every text fitting already: nothing moves.
        for (std::size_t i = 0; i < steps.size(); ++i) {
            steps[i].second();
            const Widths now = widths();
            EXPECT_EQ(now, last) << steps[i].first.toStdString() << " again: " << Describe(now).toStdString()
                                 << " instead of " << Describe(last).toStdString();
        }
        tray->Clear(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, PaneWidthTest, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::string(info.param > 1.0 ? "Large" : "Default");
                         });

} // namespace
} // namespace QNLayoutTest
