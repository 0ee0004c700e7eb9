// Tab follows the placement: in the search sheet (every page, with a term row whose value
// became a date editor), the main menu and the settings sheet (every page), each control that
// Tab reaches next lies on a later row or in a later column than the one before, the page's
// fields come before the sheet's buttons, and the search sheet puts the focus where typing
// goes when it opens and when its page changes.

#include "LayoutFixture.h"

#include "frame/QNMainMenuPanel.h"
#include "search/QNAdvancedSearchPage.h"
#include "search/QNSearchSheet.h"
#include "search/QNSearchTermList.h"
#include "settings/QNSettingsSheet.h"
#include "controls/QNPropertyPage.h"
#include "controls/QNPropertySheet.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include <vector>

#include <QScrollArea>

namespace QNLayoutTest {
namespace {

// The controls Tab reaches in the window, in order, starting after the window itself.
std::vector<QWidget*> TabStops(QWidget* window)
{
    std::vector<QWidget*> stops;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w->isVisibleTo(window) && w->isEnabled())
            stops.push_back(w);
    return stops;
}

QString Name(const QWidget* w)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}

// The outermost scroll area whose content holds the widget (a sheet's page), or null.
const QScrollArea* ScrollerOf(const QWidget* w)
{
    const QScrollArea* outermost = nullptr;
    for (const QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QScrollArea*>(p))
            outermost = area;
    return outermost;
}

// Each stop lies below the middle of the one before it, or right of its middle on the same
// row, or wholly right of it (the top of the next column). A step into or out of a scrolled
// page is not compared (where the page's controls lie depends on its scrolling; the buttons
// coming last is checked on its own).
QStringList PlacementFaults(QWidget* window, const QString& state)
{
    QStringList faults;
    const std::vector<QWidget*> stops = TabStops(window);
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (ScrollerOf(stops[i - 1]) != ScrollerOf(stops[i]))
            continue;
        const QRect a(stops[i - 1]->mapTo(window, QPoint(0, 0)), stops[i - 1]->size());
        const QRect b(stops[i]->mapTo(window, QPoint(0, 0)), stops[i]->size());
        const bool laterRow = b.top() >= a.center().y();
        const bool sameRowRight =
            b.left() >= a.center().x() && std::abs(b.center().y() - a.center().y()) < std::max(a.height(), b.height());
        const bool nextColumn = b.left() >= a.right() - 2;
        if (!laterRow && !sameRowRight && !nextColumn)
            faults << QStringLiteral("%1: Tab goes from %2 at (%3, %4) back to %5 at (%6, %7)\n")
                          .arg(state, Name(stops[i - 1]))
                          .arg(a.left())
                          .arg(a.top())
                          .arg(Name(stops[i]))
                          .arg(b.left())
                          .arg(b.top());
    }
    return faults;
}

// The buttons of a sheet come after every control of its current page: once Tab has left the
// tab control, it does not come back into the page.
QStringList ButtonsLast(QNPropertySheet& sheet, const QString& state)
{
    const std::vector<QWidget*> stops = TabStops(&sheet);
    auto left = std::find_if(stops.begin(), stops.end(),
                             [&sheet](QWidget* w) { return !sheet.TabControl()->isAncestorOf(w); });
    QStringList faults;
    if (left == stops.end())
        faults << state + QStringLiteral(": no button is reached by Tab\n");
    for (auto it = left; it != stops.end(); ++it)
        if (sheet.GetActivePage()->isAncestorOf(*it))
            faults << QStringLiteral("%1: %2 comes after the buttons\n").arg(state, Name(*it));
    return faults;
}

void WalkSheet(QNPropertySheet& sheet, const QString& name, QStringList& faults)
{
    sheet.show();
    Pump();
    for (int i = 0; i < sheet.PageCount(); ++i) {
        sheet.SetActivePage(i);
        Pump();
        const QString state = name + QStringLiteral(", tab ") + sheet.TabControl()->tabText(i);
        faults << PlacementFaults(&sheet, state) << ButtonsLast(sheet, state);
    }
}

class TabOrderTest : public ::testing::TestWithParam<double> {};

TEST_P(TabOrderTest, SearchSheetFollowsThePlacementAndFocusesItsField)
{
    LayoutFixture fixture(GetParam());
    QNSearchSheet sheet;
    sheet.show();
    Pump();
    // Typing goes into the page's field at once, on opening and on every page.
    ASSERT_NE(sheet.GetActivePage(), nullptr);
    EXPECT_EQ(sheet.focusWidget(), sheet.GetActivePage()->InitialFocus());
    EXPECT_NE(sheet.focusWidget(), nullptr);
    for (int i = 0; i < sheet.PageCount(); ++i) {
        sheet.SetActivePage(i);
        Pump();
        QWidget* field = sheet.GetActivePage()->InitialFocus();
        EXPECT_NE(field, nullptr) << i;
        EXPECT_EQ(sheet.focusWidget(), field) << i;
    }

    QStringList faults;
    WalkSheet(sheet, QStringLiteral("search sheet"), faults);

    // A row whose value becomes a date editor, and a third row, keep the order.
    sheet.SetActivePage(sheet.AdvancedPage());
    QNSearchTermList* terms = sheet.AdvancedPage()->TermList();
    XercesDataElementManager& elements = XercesDataElementManager::Instance();
    auto choose = [](QComboBox* combo, const std::string& text) {
        combo->setCurrentIndex(combo->findText(QString::fromStdString(text)));
    };
    choose(terms->CategoryCombo(0), elements.CategoryByName("General")->GetLabelText());
    terms->OnCategoryChange(0);
    choose(terms->FieldCombo(0), elements.FieldByKey("General", "MetadataGeneralCreationDate")->GetLabelText());
    terms->OnFieldChange(0);
    terms->AddRow(true);
    Pump();
    ASSERT_NE(terms->DatePicker(0), nullptr);
    faults << PlacementFaults(&sheet, QStringLiteral("advanced search with a date row"))
           << ButtonsLast(sheet, QStringLiteral("advanced search with a date row"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QString()).toStdString();
}

TEST_P(TabOrderTest, MainMenuAndSettingsSheetFollowThePlacement)
{
    LayoutFixture fixture(GetParam());
    QStringList faults;
    {
        QNMainMenuPanel panel(nullptr);
        panel.show();
        Pump();
        faults << PlacementFaults(&panel, QStringLiteral("main menu"));
        EXPECT_EQ(TabStops(&panel).size(), 4u);
    }
    QNSettingsSheet sheet;
    WalkSheet(sheet, QStringLiteral("settings sheet"), faults);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QString()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Fonts, TabOrderTest, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::string(info.param > 1.0 ? "Large" : "Default");
                         });

} // namespace
} // namespace QNLayoutTest
