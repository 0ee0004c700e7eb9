// Elements added to several pictures in one transaction: when it fails (a refused statement,
// or a commit that another program's read transaction makes fail) no picture keeps a new
// element, none keeps an id whose row rolled back, and the elements added next get ids that
// nobody else holds.

#include "ElementsFixture.h"

#include "model/elements/EventElement.h"
#include "model/exceptions/QNException.h"
#include "model/elements/PersonElement.h"
#include "elements/ElementAddition.h"
#include "../support/HeldReader.h"
#include "../support/MemoryAgainstRows.h"
#include "../support/ShortBusyTimeout.h"

namespace QNElementsTest {
namespace {

using ElementAdditionTest = ElementsFixture;

} // namespace

TEST_F(ElementAdditionTest, AFailedCommitTakesTheNewElementsOutOfEveryPicture)
{
    QNTest::ShortBusyTimeout timeout;
    const std::vector<Image*> pictures{Picture(1), Picture(2), Picture(3)};
    EventElement event;
    event.AddLanguage(Language("en"));
    event.SetSeen(Language("en"), "Wedding");
    PersonElement person;
    person.AddLanguage(Language("en"));
    person.SetName(Language("en"), "Ann");
    {
        QNTest::HeldReader reader(File("catalogue.db").string());
        EXPECT_THROW(AddElementsToImages({pictures[0], pictures[1]}, {&event, &person}), QNException);
    }
    for (Image* image : pictures)
        EXPECT_TRUE(image->GetAllElements().empty()) << "picture " << image->GetImageId();
    EXPECT_EQ(StoredRows("QNElement"), 0);
    EXPECT_EQ(QNTest::MemoryAgainstRows(pictures), "");

    // The third picture's element takes the first id the rolled back rows had; deleting it
    // later touches no other picture's.
    const std::vector<Element*> third = AddElementsToImages({pictures[2]}, {&person});
    ASSERT_EQ(third.size(), 1u);
    const std::vector<Element*> both = AddElementsToImages({pictures[0], pictures[1]}, {&event, &person});
    EXPECT_EQ(both.size(), 4u);
    EXPECT_EQ(QNTest::MemoryAgainstRows(pictures), "");
    pictures[0]->RemoveElement(both[1]);
    EXPECT_EQ(StoredRows("QNElement"), 4);
    EXPECT_EQ(StoredRows("QNElement", "imageId = 3"), 1);
    EXPECT_EQ(QNTest::MemoryAgainstRows(pictures), "");
}

TEST_F(ElementAdditionTest, ARefusedStatementHalfWayAddsNothing)
{
    const std::vector<Image*> pictures{Picture(1), Picture(2), Picture(3)};
    PersonElement person;
    person.AddLanguage(Language("en"));
    person.SetName(Language("en"), "Ann");
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON QNElement WHEN NEW.imageId = 3 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    EXPECT_THROW(AddElementsToImages(pictures, {&person}), QNException);
    Sql("DROP TRIGGER refuse;");
    for (Image* image : pictures)
        EXPECT_TRUE(image->GetAllElements().empty()) << "picture " << image->GetImageId();
    EXPECT_EQ(QNTest::MemoryAgainstRows(pictures), "");
    EXPECT_EQ(AddElementsToImages(pictures, {&person}).size(), 3u);
    EXPECT_EQ(StoredRows("QNElement"), 3);
    EXPECT_EQ(QNTest::MemoryAgainstRows(pictures), "");
}

} // namespace QNElementsTest
