// File sizes as text, preview sizes, and the combo and list helpers.

#include "files/ImageFileHelpers.h"

#include <QComboBox>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

// A value moves to the next unit only when it exceeds 1024 of the current one, so 1024 stays "1024
// B" and 1025 becomes "1.00 kB". Above bytes, two decimals hold up to and including 10, one up to
// 100 and none beyond. TB is the last unit, which is why 5 * 1024 TB reads "5120 TB".
TEST(FormatFileSize, UnitsAndDecimals)
{
    const double KB = 1024.0;
    const double TB = KB * KB * KB * KB;
    const struct {
        double bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1, "1 B"},
        {1024, "1024 B"},
        {1025, "1.00 kB"},
        {10240, "10.00 kB"},
        {10241, "10.0 kB"},
        {100 * KB, "100.0 kB"},
        {100 * KB + 1, "100 kB"},
        {1048576, "1024 kB"},
        {1048577, "1.00 MB"},
        {1.5 * KB * KB * KB, "1.50 GB"},
        {2000 * TB, "2000 TB"},
        {5 * KB * TB, "5120 TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.bytes).toStdString(), c.text) << c.bytes;
}

// The longer side is scaled and the other follows from the aspect ratio, both cut to whole pixels:
// 640 x 480 gives (640 - 100) * 600 / 1900 + 100 = 270, then 270 * 480 / 640 = 202. For 3000 x
// 1500 the formula alone would give 1015, so the expected 700 pins the ceiling.
TEST(PreviewSize, WideUprightAndSmallPictures)
{
    const struct {
        int w, h, previewW, previewH;
    } cases[] = {
        {1500, 3000, 300, 600}, // upright: 600 high
        {3000, 1500, 700, 350}, // wide: 700 wide
        {80, 90, 80, 90},       // small: not resized
        {100, 100, 100, 100},
        {101, 100, 100, 99},    // (101 - 100) * 600 / 1900 + 100 = 100; 100 / 1.01
        {1000, 1000, 364, 364}, // square counts as upright: (1000 - 100) * 500 / 1700 + 100
        {2000, 1, 2000, 1},     // the height would become 0: kept as it is
        {640, 480, 270, 202},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewSize(c.w, c.h), QSize(c.previewW, c.previewH)) << c.w << " x " << c.h;
}

struct Tag {
    int value;
};

TEST(ItemDataHelpers, SelectAndDeleteByData)
{
    Tag a{1}, b{2}, missing{3};
    QComboBox combo;
    combo.addItem("a", ItemPointerData(&a));
    combo.addItem("b", ItemPointerData(&b));
    combo.addItem("b again", ItemPointerData(&b));
    // Qt makes the first item added to an empty combo box current; clearing that shows the later
    // selection comes from the helper.
    combo.setCurrentIndex(-1);
    // Two entries carry &b; the first one, at index 1, has to win.
    EXPECT_EQ(SelectComboItemByData(&combo, ItemPointerData(&b), false), 1);
    EXPECT_EQ(combo.currentIndex(), 1);
    EXPECT_EQ(SelectComboItemByData(&combo, ItemPointerData(&missing), false), -1);
    EXPECT_EQ(combo.currentIndex(), 1);
    // The last argument decides what a failed search does: false keeps the current entry and
    // returns -1, true falls back to entry 0.
    EXPECT_EQ(SelectComboItemByData(&combo, ItemPointerData(&missing), true), 0);
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(SelectComboItemByData(nullptr, ItemPointerData(&a), true), -1);
    QComboBox empty;
    EXPECT_EQ(SelectComboItemByData(&empty, ItemPointerData(&a), true), -1);

    QListWidget list;
    for (Tag* tag : {&a, &b, &b}) {
        // Passing the list as parent appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(QString::number(tag->value), &list);
        item->setData(Qt::UserRole, ItemPointerData(tag));
    }
    SelectListItemByData(&list, ItemPointerData(&b), false);
    EXPECT_EQ(list.currentRow(), 1);
    ASSERT_EQ(list.selectedItems().size(), 1);
    EXPECT_EQ(list.selectedItems().front(), list.item(1));
    SelectListItemByData(&list, ItemPointerData(&missing), false);
    EXPECT_EQ(list.currentRow(), 1);
    SelectListItemByData(&list, ItemPointerData(&missing), true);
    EXPECT_EQ(list.currentRow(), 0);
    EXPECT_EQ(list.selectedItems().size(), 1);

    // One call takes out only the first match: of the rows 1, 2, 2 the rows 1, 2 remain.
    DeleteListItemByData(&list, ItemPointerData(&b));
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->text(), "1");
    EXPECT_EQ(list.item(1)->text(), "2");
    DeleteListItemByData(&list, ItemPointerData(&missing));
    EXPECT_EQ(list.count(), 2);
    // With no list, both calls have nothing to report; they only have to return.
    DeleteListItemByData(nullptr, ItemPointerData(&a));
    SelectListItemByData(nullptr, ItemPointerData(&a), true);
}

} // namespace
