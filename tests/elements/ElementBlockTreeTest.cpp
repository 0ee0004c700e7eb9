// The element blocks with the metadata tree and the elements block: made through the elements
// block, labelled in the tree with their element's text, relabelled after Save, and taken out
// of the tree when their element is deleted.

#include "ElementBlocksFixture.h"

#include "elements/QNElementsBlock.h"
#include "explorer/QNMetadataTree.h"
#include "elements/QNPersonBlock.h"

#include <QPointer>
#include <QTest>
#include <QTreeWidgetItem>

namespace QNElementBlocksTest {
namespace {

// Follows person blocks over a real catalogue row. StorePerson writes element 10 of picture 1 and
// connects the catalogue, and each test then builds its block over the loaded element. One test
// checks what the elements block's factory hands back; the other takes a single tree item through
// insertion, saving and deletion. The row has to be stored first, because StoredPerson gives null
// while picture 1 has no person element.
class ElementBlockTreeTest : public ElementBlocksFixture {};

TEST_F(ElementBlockTreeTest, TheElementsBlockMakesTheBlockOfTheKindWithHeaderButtons)
{
    StorePerson({38});
    QNElementsBlock elements(host.get());
    std::unique_ptr<QNMetadataBlock> made(
        QNElementsBlock::MakeElementBlock(StoredPerson(), Picture(1), &elements));
    auto* person = dynamic_cast<QNPersonBlock*>(made.get());
    ASSERT_NE(person, nullptr);
    EXPECT_TRUE(person->HasHeaderButtons());
    EXPECT_EQ(person->GetOwner(), &elements);
    EXPECT_EQ(person->GetElement(), StoredPerson());
    EXPECT_EQ(person->GetImage(), Picture(1));
}

TEST_F(ElementBlockTreeTest, TreeItemFollowsTheElementAndGoesWithIt)
{
    StorePerson({38});
    auto tree = std::make_unique<QNMetadataTree>();
    ASSERT_NE(tree->ElementsItem(), nullptr);
    // Held by a plain pointer because DeleteElement leads to the block's own deferred deletion; an
    // owning smart pointer would delete it a second time.
    auto* block = new QNPersonBlock(StoredPerson(), Picture(1), nullptr, true, host.get());
    QPointer<QNPersonBlock> alive(block);
    tree->InsertElementItem(block, true);
    ASSERT_EQ(tree->ElementsItem()->childCount(), 1);
    QTreeWidgetItem* item = tree->ElementsItem()->child(0);
    EXPECT_EQ(item->text(0).toStdString(), StoredPerson()->GetDisplayText());

    Show(*block, {Picture(1)});
    QLineEdit* name = block->Combo(QNPersonBlock::NameId)->lineEdit();
    name->clear();
    QTest::keyClicks(name, "Zoe");
    block->SaveAndNotify();
    EXPECT_EQ(item->text(0).toStdString(), StoredPerson()->GetDisplayText());
    EXPECT_EQ(block->GetCaption(), item->text(0));

    QNPrompt::ScopedHandler yes([](const QNPrompt::Request&) { return QMessageBox::Yes; });
    block->DeleteElement();
    EXPECT_EQ(tree->ElementsItem()->childCount(), 0);
    EXPECT_TRUE(Picture(1)->GetPersonElements().empty());
    // Deferred deletions wait for an event loop, and none runs here, so they are sent by hand
    // before the QPointer is expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

} // namespace
} // namespace QNElementBlocksTest
