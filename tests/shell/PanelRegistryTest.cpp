// The registry of refreshable panels and the unsaved-edits question.

#include "tray/QNRefreshablePanel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One log for all panels, so a test can check the order of calls across panels and not only their
// number.
std::vector<std::string> g_calls;

class Panel : public QNRefreshablePanel {
public:
    explicit Panel(std::string name, bool unchanged = true) : m_name(std::move(name)), m_unchanged(unchanged) {}
    ~Panel() override = default;
    bool IsUnchanged() override { return m_unchanged; }
    // Marks the panel unchanged, as saving or dropping the edits would, so the same edits are not
    // asked about twice.
    void ConfirmSave() override
    {
        g_calls.push_back("confirm " + m_name);
        m_unchanged = true;
    }
    // The entry is logged before the hook runs, so a hook that changes the registry does so while
    // the refresh of all panels is still under way.
    void Refresh() override
    {
        g_calls.push_back("refresh " + m_name);
        if (onRefresh)
            onRefresh();
    }
    std::function<void()> onRefresh;

private:
    std::string m_name;
    bool m_unchanged;
};

class PanelRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    // The registry is shared by all tests while the panels end with the fixture, so no
    // registration may stay behind. One call drops one registration, hence the loop. With b and a
    // left, a goes from 2 to 1, a second try changes nothing and breaks, then b brings it to 0.
    void TearDown() override
    {
        for (Panel* p : {&a, &b, &explorer}) {
            while (RegisteredPanelCount() > 0) {
                const int before = RegisteredPanelCount();
                UnregisterPanel(p);
                if (RegisteredPanelCount() == before)
                    break;
            }
        }
        ASSERT_EQ(RegisteredPanelCount(), 0);
    }
    Panel a{"a"};
    Panel b{"b"};
    // The only one of the three that starts with unsaved edits.
    Panel explorer{"explorer", false};
};

TEST_F(PanelRegistryTest, EmptyRegistryDoesNothing)
{
    RefreshAllPanels();
    ConfirmPanelChanges();
    EXPECT_TRUE(g_calls.empty());
    // Null and a panel that was never registered are ignored, and the count stays 0.
    RegisterPanel(nullptr);
    UnregisterPanel(nullptr);
    UnregisterPanel(&a);
    EXPECT_EQ(RegisteredPanelCount(), 0);
}

TEST_F(PanelRegistryTest, PanelsRefreshInRegistrationOrderAndTwiceWhenRegisteredTwice)
{
    RegisterPanel(&a);
    RegisterPanel(&b);
    RegisterPanel(&a);
    RefreshAllPanels();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"refresh a", "refresh b", "refresh a"}));

    g_calls.clear();
    UnregisterPanel(&a);  // the first registration goes, the second stays
    RefreshAllPanels();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"refresh b", "refresh a"}));
}

TEST_F(PanelRegistryTest, UnsavedEditsAreAskedOnceBeforeAnyRefresh)
{
    RegisterPanel(&a);
    RegisterPanel(&explorer);
    RegisterPanel(&b);
    RefreshAllPanels();
    // The question comes first although a was registered before explorer: edits are settled before
    // any panel reloads. Panels without edits are not asked.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"confirm explorer", "refresh a", "refresh explorer",
                                                 "refresh b"}));
    g_calls.clear();
    ConfirmPanelChanges();  // nothing left to ask
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(PanelRegistryTest, PanelGoneDuringARefreshIsNotCalled)
{
    RegisterPanel(&a);
    RegisterPanel(&b);
    // The hook runs inside the refresh of a, when b is registered but not yet reached. Walking a
    // copy of the list without looking again would still call b.
    a.onRefresh = [this] { UnregisterPanel(&b); };  // a view switch takes b away
    RefreshAllPanels();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"refresh a"}));
}

} // namespace
