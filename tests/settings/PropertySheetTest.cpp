// The property-sheet base on its own: lazy pages, what OK, Apply and Cancel call on which
// pages, the Apply button, and a page that refuses to be left.

#include "controls/QNPropertyPage.h"
#include "controls/QNPropertySheet.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the calls a property sheet makes on its pages by writing them down. Each page appends its
// title and the name of the hook to a log that all pages of a sheet share, so a test can compare
// order across pages as well as which hooks ran. A test drives the sheet through SetActivePage and
// PressButton, then compares the log, clearing it first where the earlier entries do not matter.
class RecordingPage : public QNPropertyPage {
public:
    RecordingPage(const QString& title, std::vector<std::string>& log) : QNPropertyPage(title), m_log(log) {}

    void OnSetActive() override { m_log.push_back(Title().toStdString() + " active"); }
    bool OnKillActive() override
    {
        m_log.push_back(Title().toStdString() + " leave");
        return allowLeave;
    }
    void OnOK() override { m_log.push_back(Title().toStdString() + " ok"); }
    void OnCancel() override { m_log.push_back(Title().toStdString() + " cancel"); }
    void OnDestroy() override { m_log.push_back(Title().toStdString() + " destroy"); }

    bool allowLeave = true;

protected:
    void OnInitDialog() override { m_log.push_back(Title().toStdString() + " init"); }

private:
    std::vector<std::string>& m_log;
};

struct Sheet {
    // Must stay the first member: the pages keep a reference to it, and members are destroyed in
    // reverse order, so a hook that runs while the sheet goes away still has a log to write to.
    std::vector<std::string> log;
    QNPropertySheet sheet{QStringLiteral("Sheet")};
    RecordingPage* a = new RecordingPage(QStringLiteral("A"), log);
    RecordingPage* b = new RecordingPage(QStringLiteral("B"), log);
    RecordingPage* c = new RecordingPage(QStringLiteral("C"), log);
    Sheet()
    {
        sheet.AddPage(a);
        sheet.AddPage(b);
        sheet.AddPage(c);
    }
};

using Log = std::vector<std::string>;

TEST(PropertySheet, OkCallsOnlyCreatedPagesInTabOrder)
{
    Sheet s;
    EXPECT_FALSE(s.a->IsCreated());
    s.sheet.SetActivePage(2);  // before showing: only chooses the first tab shown
    s.sheet.show();
    ASSERT_TRUE(s.sheet.SetActivePage(0));
    EXPECT_FALSE(s.b->IsCreated());
    s.sheet.PressButton(QNPropertySheet::Ok);
    // C is the first tab shown and is left for A. OK then asks only the active page to be left,
    // and calls the created pages by tab position, A before C, although C was created first.
    EXPECT_EQ(s.log, (Log{"C init", "C active", "C leave", "A init", "A active", "A leave", "A ok", "C ok",
                          "A destroy", "C destroy"}));
    EXPECT_EQ(s.sheet.result(), QDialog::Accepted);
}

TEST(PropertySheet, ApplyFollowsTheModifiedPagesAndCancelTellsCreatedPages)
{
    Sheet s;
    s.sheet.show();
    QPushButton* apply = s.sheet.Button(QNPropertySheet::Apply);
    EXPECT_FALSE(apply->isEnabled());
    s.a->SetModified();
    EXPECT_TRUE(apply->isEnabled());
    s.log.clear();
    s.sheet.PressButton(QNPropertySheet::Apply);
    // A is the only page created, so B and C have no entry.
    EXPECT_EQ(s.log, (Log{"A leave", "A ok"}));
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FALSE(s.a->IsModified());
    EXPECT_TRUE(s.sheet.isVisible());
    s.log.clear();
    s.sheet.PressButton(QNPropertySheet::Apply);  // disabled: nothing
    EXPECT_TRUE(s.log.empty());
    s.sheet.reject();  // Esc and the close box
    // No "A leave" here: cancelling does not ask the page.
    EXPECT_EQ(s.log, (Log{"A cancel", "A destroy"}));
    EXPECT_EQ(s.sheet.result(), QDialog::Rejected);
}

TEST(PropertySheet, APageThatRefusesToBeLeftKeepsItsTabAndStopsOk)
{
    Sheet s;
    s.sheet.show();
    s.a->allowLeave = false;
    EXPECT_FALSE(s.sheet.SetActivePage(1));
    EXPECT_EQ(s.sheet.GetActiveIndex(), 0);
    EXPECT_FALSE(s.b->IsCreated());
    s.log.clear();
    s.sheet.PressButton(QNPropertySheet::Ok);
    // The refusal comes before any OnOK, so nothing is stored.
    EXPECT_EQ(s.log, (Log{"A leave"}));
    EXPECT_TRUE(s.sheet.isVisible());
    s.a->allowLeave = true;
    EXPECT_TRUE(s.sheet.SetActivePage(s.b));
    EXPECT_TRUE(s.b->IsCreated());
}

} // namespace
