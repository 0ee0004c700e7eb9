// Case-sensitive combo boxes and the history combo's entries in the settings.

#include "ControlsFixture.h"

#include "controls/QNAutoCompleteCombo.h"
#include "controls/QNAutoCompleteList.h"
#include "controls/QNHistoryCombo.h"

#include <QCompleter>
#include <QLineEdit>
#include <QTest>

using QNControlsTest::ControlsFixture;

namespace {

class ComboTest : public ControlsFixture {
protected:
    void StoreEntries(const QString& prefix, const QStringList& entries)
    {
        for (int i = 0; i < entries.size(); ++i)
            Store("Settings/" + prefix + QString::number(i), entries.at(i));
    }
    // Keys prefix0 .. prefix9 as stored ("-" for a missing key).
    QStringList StoredKeys(const QString& prefix)
    {
        QStringList out;
        QSettings settings;
        for (int i = 0; i < 10; ++i) {
            const QString key = "Settings/" + prefix + QString::number(i);
            out << (settings.contains(key) ? settings.value(key).toString() : QStringLiteral("-"));
        }
        while (!out.isEmpty() && out.last() == "-")
            out.removeLast();
        return out;
    }
};

} // namespace

TEST_F(ComboTest, FindingCountsCaseAndWrapsRound)
{
    QNAutoCompleteCombo combo;
    for (const char* item : {"Canon", "CANON", "Nikon", "nikon"})
        combo.addItem(item);
    const struct {
        int start;
        const char* text;
        bool exact;
        int found;
    } cases[] = {
        {-1, "CAN", false, 1},   {-1, "Can", false, 0},   {-1, "", false, -1},
        {-1, "", true, -1},      {-1, "nikon", true, 3},  {-1, "NIKON", true, -1},
        {3, "Can", false, 0},    {1, "Can", false, 0},    // after the last item: the first
        {10, "Nik", false, 2},   {0, "Canon", true, 0},   // start itself comes last
        {-1, "Canonical", false, -1},
    };
    for (const auto& c : cases) {
        const int found = c.exact ? combo.FindStringExact(c.start, c.text) : combo.FindString(c.start, c.text);
        EXPECT_EQ(found, c.found) << c.start << " " << c.text << " " << c.exact;
    }
    EXPECT_EQ(combo.SelectString(-1, "CA"), 1);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.SelectString(-1, "xyz"), -1);
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST_F(ComboTest, DroppingTheListDownSelectsTheEntryOfTheSameCase)
{
    QNAutoCompleteCombo combo;
    combo.setEditable(true);
    combo.addItem("Canon");
    combo.addItem("CANON");
    combo.show();
    combo.setEditText("CANON");
    combo.showPopup();
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(combo.currentText(), "CANON");
    EXPECT_EQ(combo.lineEdit()->cursorPosition(), 5);
    combo.hidePopup();

    // A text no entry has exactly: no selection, the text stays.
    combo.setEditText("canon");
    combo.showPopup();
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.currentText(), "canon");
    combo.hidePopup();
}

TEST_F(ComboTest, TypedTextIsNotTakenForAnEntryOfAnotherCase)
{
    QNAutoCompleteCombo combo;
    combo.setEditable(true);
    combo.addItem("Nikon");
    combo.setCurrentIndex(-1);
    combo.show();
    ASSERT_NE(combo.lineEdit()->completer(), nullptr);
    EXPECT_EQ(combo.lineEdit()->completer()->caseSensitivity(), Qt::CaseSensitive);
    QTest::keyClicks(combo.lineEdit(), "NIKON");
    QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(combo.currentText(), "NIKON");
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.count(), 1);  // typed text is not added to the list
}

TEST_F(ComboTest, KeyboardSearchInTheListCountsCase)
{
    QNAutoCompleteCombo combo;
    for (const char* item : {"Apple", "avocado", "apple"})
        combo.addItem(item);
    combo.setCurrentIndex(1);
    combo.show();
    QTest::keyClicks(&combo, "A");
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(QNAutoCompleteList::FindItem(combo.model(), 0, 0, "a", false), 1);
}

TEST_F(ComboTest, LoadStopsAtTheFirstGap)
{
    Store("Settings/CameraCombo0", "Alpha");
    Store("Settings/CameraCombo1", "Beta");
    Store("Settings/CameraCombo3", "Delta");
    QNHistoryCombo combo;
    EXPECT_EQ(combo.LoadHistory("Settings", "CameraCombo", false), "");  // stopped at an empty key
    EXPECT_EQ(combo.Items(), QStringList({"Alpha", "Beta"}));

    // At most five keys are read.
    StoreEntries("ScannerCombo", {"1", "2", "3", "4", "5", "6"});
    QNHistoryCombo five;
    EXPECT_EQ(five.LoadHistory("Settings", "ScannerCombo", false), "5");
    EXPECT_EQ(five.count(), 5);

    // No section or no prefix: nothing happens.
    QNHistoryCombo none;
    EXPECT_EQ(none.LoadHistory("", "CameraCombo", false), "");
    EXPECT_EQ(none.LoadHistory("Settings", "", false), "");
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.AddToHistory(" x "), 0);  // only appended, untrimmed
    EXPECT_EQ(none.itemText(0), " x ");
    none.SaveHistory(true);
    EXPECT_EQ(StoredKeys("CameraCombo"), QStringList({"Alpha", "Beta", "-", "Delta"}));
}

TEST_F(ComboTest, AddingMovesToTheTopAndASixthPushesOutTheOldest)
{
    StoreEntries("PersonNameCombo", {"e0", "e1", "e2", "e3", "e4"});
    QNHistoryCombo combo;
    combo.setEditable(true);
    combo.LoadHistory("Settings", "PersonNameCombo", false);

    EXPECT_EQ(combo.AddToHistory("e3"), 0);
    EXPECT_EQ(combo.Items(), QStringList({"e3", "e0", "e1", "e2", "e4"}));
    EXPECT_EQ(combo.AddToHistory("  new  "), 0);
    EXPECT_EQ(combo.Items(), QStringList({"new", "e3", "e0", "e1", "e2"}));
    EXPECT_EQ(combo.currentIndex(), 0);
    // Case counts: an entry of another case is another entry.
    combo.AddToHistory("NEW");
    EXPECT_EQ(combo.Items(), QStringList({"NEW", "new", "e3", "e0", "e1"}));
    // A blank text is no entry (it would end the stored list on the next load).
    EXPECT_EQ(combo.AddToHistory("   "), -1);
    EXPECT_EQ(combo.count(), 5);

    combo.SaveHistory(false);
    EXPECT_EQ(StoredKeys("PersonNameCombo"), QStringList({"NEW", "new", "e3", "e0", "e1"}));
}

TEST_F(ComboTest, SavingTheTypedTextWritesItFirstAndDeletesLeftoverKeys)
{
    StoreEntries("ProgramCombo", {"a", "b", "c", "d", "e", "f", "g", "h"});  // an older, longer list
    QNHistoryCombo combo;
    combo.setEditable(true);
    combo.LoadHistory("Settings", "ProgramCombo", false);
    combo.setEditText("  typed ");
    combo.SaveHistory(true);
    EXPECT_EQ(StoredKeys("ProgramCombo"), QStringList({"typed", "a", "b", "c", "d"}));
    EXPECT_EQ(combo.Items(), QStringList({"typed", "a", "b", "c", "d"}));

    // Without the flag the typed text stays out of the list.
    combo.setEditText("other");
    combo.SaveHistory(false);
    EXPECT_EQ(StoredKeys("ProgramCombo"), QStringList({"typed", "a", "b", "c", "d"}));
    EXPECT_EQ(combo.currentText(), "other");
}

TEST_F(ComboTest, LastValueIsRememberedWhenAsked)
{
    StoreEntries("UsageUser", {"Ann", "Bob"});
    Store("Settings/UsageUser", "Bob");
    QNHistoryCombo combo;
    combo.setEditable(true);
    EXPECT_EQ(combo.LoadHistory("Settings", "UsageUser", true), "Bob");
    EXPECT_EQ(combo.currentIndex(), 1);

    // A last value that is no entry becomes the edit text; its own key when one is given.
    Store("Settings/LastUser", "Carl ");
    QNHistoryCombo other;
    other.setEditable(true);
    EXPECT_EQ(other.LoadHistory("Settings", "UsageUser", true, "LastUser"), "Carl ");
    EXPECT_EQ(other.currentIndex(), -1);
    EXPECT_EQ(other.currentText(), "Carl ");
    other.setEditText(" Dora ");
    other.SaveHistory(false);
    EXPECT_EQ(Stored("Settings/LastUser"), " Dora ");  // untrimmed
    EXPECT_EQ(Stored("Settings/UsageUser"), "Bob");

    // Without saveLast no last value is read or written.
    QNHistoryCombo plain;
    plain.setEditable(true);
    EXPECT_EQ(plain.LoadHistory("Settings", "UsageUser", false), "");  // no key 2
    plain.setEditText("Eve");
    plain.SaveHistory(true);
    EXPECT_EQ(Stored("Settings/UsageUser"), "Bob");
    EXPECT_EQ(StoredKeys("UsageUser"), QStringList({"Eve", "Ann", "Bob"}));
}

TEST_F(ComboTest, TwoCombosOnOneKeyKeepEachOthersEntries)
{
    StoreEntries("CameraCombo", {"x", "y"});
    QNHistoryCombo first;
    QNHistoryCombo second;
    first.setEditable(true);
    second.setEditable(true);
    first.LoadHistory("Settings", "CameraCombo", false);
    second.LoadHistory("Settings", "CameraCombo", false);

    first.setEditText("a");
    first.SaveHistory(true);
    second.setEditText("b");
    second.SaveHistory(true);
    EXPECT_EQ(StoredKeys("CameraCombo"), QStringList({"b", "a", "x", "y"}));
    EXPECT_EQ(second.Items(), QStringList({"b", "a", "x", "y"}));

    // The first writes again without new entries: nothing of the second's is lost.
    first.SaveHistory(false);
    EXPECT_EQ(StoredKeys("CameraCombo"), QStringList({"b", "a", "x", "y"}));
    EXPECT_EQ(first.Items(), QStringList({"b", "a", "x", "y"}));

    // Both full: the newest five of both stay, without duplicates.
    first.AddToHistory("c");
    second.AddToHistory("d");
    second.AddToHistory("x");
    first.SaveHistory(false);
    second.SaveHistory(false);
    EXPECT_EQ(StoredKeys("CameraCombo"), QStringList({"x", "d", "c", "b", "a"}));

    QNHistoryCombo third;
    third.LoadHistory("Settings", "CameraCombo", false);
    EXPECT_EQ(third.Items(), QStringList({"x", "d", "c", "b", "a"}));
}
