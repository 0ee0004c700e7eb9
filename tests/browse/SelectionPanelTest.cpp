// The browse selection panel: the title, the combo that switches between the date panel and
// the group panel, the geometry, and the group panel in the refresh registry.

// The panel comes with the Browse view's panes; without it in the tree there is nothing to test.
#if __has_include("browse/QNBrowseSelectionPanel.h")

#include "BrowseFixture.h"

#include "browse/QNBrowseSelectionPanel.h"
#include "browse/QNDateBrowsePanel.h"
#include "browse/QNGroupBrowsePanel.h"
#include "tray/QNRefreshablePanel.h"

#include <QComboBox>
#include <QLabel>

namespace {

using QNBrowseTest::BrowseFixture;
using QNBrowseTest::Label;

class SelectionPanelTest : public BrowseFixture {
protected:
    void SetUp() override
    {
        BrowseFixture::SetUp();
        FillCatalogue();
        ConnectCatalogue();
    }
};

TEST_F(SelectionPanelTest, SelectionPanelSwitchesBetweenDateAndGroups)
{
    QNBrowseSelectionPanel panel;
    panel.resize(200, 400);
    panel.show();
    QComboBox* combo = panel.ModeCombo();
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0).toStdString(), Label("UIBrowseModeByDate"));
    EXPECT_EQ(combo->itemData(0).toInt(), 1);
    EXPECT_EQ(combo->itemData(1).toInt(), 0);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->objectName(), "id811");
    EXPECT_EQ(panel.Title()->text().toStdString(), Label("UIBrowseModeTitle"));
    EXPECT_TRUE(panel.DatePanel()->isVisible());
    EXPECT_FALSE(panel.GroupPanel()->isVisible());
    EXPECT_EQ(panel.DatePanel()->geometry(), QRect(0, 55, 200, 345));
    EXPECT_EQ(panel.GroupPanel()->geometry(), QRect(0, 55, 200, 345));
    EXPECT_EQ(panel.Title()->geometry(), QRect(0, 5, 200, 23));
    EXPECT_EQ(combo->geometry().topLeft(), QPoint(0, 28));

    combo->setCurrentIndex(1);
    EXPECT_FALSE(panel.DatePanel()->isVisible());
    EXPECT_TRUE(panel.GroupPanel()->isVisible());
    combo->setCurrentIndex(0);
    EXPECT_TRUE(panel.DatePanel()->isVisible());

    // The group panel is in the refresh registry while it exists.
    const int registered = RegisteredPanelCount();
    {
        QNBrowseSelectionPanel other;
        EXPECT_EQ(RegisteredPanelCount(), registered + 1);
    }
    EXPECT_EQ(RegisteredPanelCount(), registered);
}

} // namespace

#endif
