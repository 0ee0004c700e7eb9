// The element editor dialog: one block of the element's kind without header buttons, the
// dialog sized to it, OK storing the shown language, Cancel dropping unsaved texts.

#include "ElementBlocksFixture.h"

#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "elements/QNCommentBlock.h"
#include "elements/QNEventBlock.h"
#include "elements/QNElementEditorDialog.h"
#include "elements/QNLocationBlock.h"
#include "elements/QNOtherBlock.h"
#include "elements/QNPersonBlock.h"

#include <QTimer>

namespace QNElementBlocksTest {
namespace {

// Drives the editor dialog over elements that mostly live on the stack and come with a null
// picture. What is typed goes into the hosted block's edits and reaches the element when OK or an
// added language stores it, so the tests compare the element's texts after the dialog has closed.
// Where exec is used, the button click is queued beforehand; elsewhere accept or reject is called
// directly. Tests that need German activate it before they create an element or a block.
class ElementEditorDialogTest : public ElementBlocksFixture {};

TEST_F(ElementEditorDialogTest, HostsTheBlockOfTheKindAndSizesItselfToIt)
{
    PersonElement person;
    person.AddLanguage(Lang("en"));
    QNElementEditorDialog dialog(nullptr, &person, host.get());
    auto* block = dynamic_cast<QNPersonBlock*>(dialog.GetBlock());
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(block->HasHeaderButtons());
    EXPECT_EQ(block->SaveButton(), nullptr);
    EXPECT_EQ(block->DeleteElementButton(), nullptr);
    EXPECT_EQ(dialog.windowTitle(), Label("UIDialogEditElement"));
    EXPECT_EQ(dialog.OkButton()->text(), Label("UIDialogOK"));
    EXPECT_EQ(dialog.CancelButton()->text(), Label("UIDialogCancel"));

    // Without the header the fields start below the collapsed height as in the view.
    const int h = QNMetadataBlock::CollapsedHeight + 1 + 45 + 90 + 130 + 10;
    EXPECT_EQ(block->GetFullHeight(), h);
    // The block sits at the dialog's origin and takes its full width, so the button row begins
    // exactly at h and both buttons lie 10 pixels below that edge.
    EXPECT_EQ(block->Window()->geometry(), QRect(0, 0, dialog.width(), h));
    EXPECT_EQ(dialog.height(), h + QNElementEditorDialog::ButtonRowHeight);
    EXPECT_EQ(dialog.OkButton()->y(), h + 10);
    EXPECT_EQ(dialog.CancelButton()->y(), h + 10);
    EXPECT_LT(dialog.OkButton()->x(), dialog.CancelButton()->x());

    // Pairs an element with a check for its block class. The lambdas capture nothing, which is
    // what lets them convert to plain function pointers.
    struct Kind {
        Element* element;
        bool (*is)(QNMultiLanguageElementBlock*);
    };
    // None of these four is given a language, so the loop also shows that the dialog can be built
    // over an element without texts.
    EventElement event;
    LocationElement location;
    OtherElement other;
    CommentElement comment;
    const Kind kinds[] = {
        {&event, [](QNMultiLanguageElementBlock* b) { return dynamic_cast<QNEventBlock*>(b) != nullptr; }},
        {&location,
         [](QNMultiLanguageElementBlock* b) { return dynamic_cast<QNLocationBlock*>(b) != nullptr; }},
        {&other, [](QNMultiLanguageElementBlock* b) { return dynamic_cast<QNOtherBlock*>(b) != nullptr; }},
        {&comment,
         [](QNMultiLanguageElementBlock* b) { return dynamic_cast<QNCommentBlock*>(b) != nullptr; }},
    };
    for (const Kind& kind : kinds) {
        QNElementEditorDialog d(nullptr, kind.element, host.get());
        EXPECT_TRUE(kind.is(d.GetBlock())) << kind.element->GetKindName();
    }
}

TEST_F(ElementEditorDialogTest, OkStoresTheEditedCommentAndCancelDropsIt)
{
    CommentElement comment;
    comment.AddLanguage(Lang("en"));
    comment.SetCommentText(Lang("en"), "before");
    {
        QNElementEditorDialog dialog(nullptr, &comment, host.get());
        auto* block = static_cast<QNCommentBlock*>(dialog.GetBlock());
        // The height depends on the kind: here 1 + 45 + 65 + 10 adds 121 to the collapsed height,
        // where the person block above adds 276, before the button row.
        EXPECT_EQ(dialog.height(),
                  QNMetadataBlock::CollapsedHeight + 1 + 45 + 65 + 10 + QNElementEditorDialog::ButtonRowHeight);
        Type(block->Edit(QNCommentBlock::TextId), "dropped");
        // exec blocks until the dialog closes, so the click is queued first and runs once exec's
        // event loop starts. Queued after exec, it would never be reached.
        QTimer::singleShot(0, &dialog, [&dialog] { dialog.CancelButton()->click(); });
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    }
    EXPECT_EQ(comment.GetCommentText(Lang("en")), "before");

    QNElementEditorDialog dialog(nullptr, &comment, host.get());
    auto* block = static_cast<QNCommentBlock*>(dialog.GetBlock());
    // A new block reads its text from the element, so seeing the old text again confirms that the
    // cancelled edit left nothing behind.
    EXPECT_EQ(block->Edit(QNCommentBlock::TextId)->toPlainText(), "before");
    Type(block->Edit(QNCommentBlock::TextId), "after");
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.OkButton()->click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetElement(), &comment);
    EXPECT_EQ(comment.GetCommentText(Lang("en")), "after");
}

TEST_F(ElementEditorDialogTest, OkStoresOnlyTheLanguageShownAtThatMoment)
{
    // Activation edits the profile and resets the stores, so it comes before any language pointer
    // is taken from them.
    ActivateLanguages({"de"});
    PersonElement person;
    person.AddLanguage(Lang("en"));
    person.AddLanguage(Lang("de"));
    QNElementEditorDialog dialog(nullptr, &person, host.get());
    auto* block = static_cast<QNPersonBlock*>(dialog.GetBlock());
    ASSERT_EQ(block->GetCurrentLanguage(), Lang("en"));
    Type(block->Edit(QNPersonBlock::SeenId), "english, dropped at the switch");
    // Every prompt is answered with No while this handler is in scope, so leaving English with an
    // unsaved text drops that text instead of storing it.
    QNPrompt::ScopedHandler no([](const QNPrompt::Request&) { return QMessageBox::No; });
    QComboBox* choice = block->LanguageChoice();
    choice->setCurrentIndex(choice->findText(LangText("de")));
    // The switch is called directly, since setting the index from code does not emit the combo
    // box's activated signal as a user's choice would.
    block->OnLanguageChange();
    Type(block->Edit(QNPersonBlock::SeenId), "deutsch");
    dialog.accept();
    // The English text stays empty even though something was typed, because OK stores the block's
    // current fields under German, the language shown by then.
    EXPECT_EQ(person.GetSeen(Lang("en")), "");
    EXPECT_EQ(person.GetSeen(Lang("de")), "deutsch");
}

TEST_F(ElementEditorDialogTest, AddLanguageStoresTheShownTextsFirstAndStaysAfterCancel)
{
    ActivateLanguages({"de"});
    StorePerson({38});
    PersonElement* person = StoredPerson();
    person->SetDirty(false);
    QNElementEditorDialog dialog(Picture(1), person, host.get());
    auto* block = static_cast<QNPersonBlock*>(dialog.GetBlock());
    Type(block->Edit(QNPersonBlock::UnseenId), "typed first");

    DialogSeen seen;
    // The runner holds a reference to the local seen, so the previous runner is put back right
    // after use; left installed, it would dangle once this test returns.
    const auto previous = QNAddElementDialog::SetRunner(AnswerAddDialog(seen, "de"));
    block->AddLanguage();
    QNAddElementDialog::SetRunner(previous);

    EXPECT_EQ(person->GetUnseen(Lang("en")), "typed first");
    // The runner types no text of its own, so German can get this one only from the add dialog's
    // prefilled fields. That is why the shown English text has to be stored before the language is
    // added.
    EXPECT_EQ(person->GetUnseen(Lang("de")), "typed first");
    EXPECT_TRUE(block->IsUnchanged());
    dialog.reject();
    // Cancel drops unsaved edits but does not undo an added language, which is already in the
    // element when the dialog is rejected.
    EXPECT_EQ(person->GetLanguages(), (std::vector<LanguageDefinition*>{Lang("en"), Lang("de")}));
    // Nothing reached the catalogue: the caller stores the element.
    EXPECT_EQ(Sql("SELECT count(*) FROM QNPersonElement"), "1");
}

TEST_F(ElementEditorDialogTest, FieldChangesAreIgnoredByTheDialog)
{
    EventElement event;
    event.AddLanguage(Lang("en"));
    QNElementEditorDialog dialog(nullptr, &event, host.get());
    auto* block = static_cast<QNEventBlock*>(dialog.GetBlock());
    Type(block->Edit(QNEventBlock::SeenId), "x");
    Deliver();
    EXPECT_EQ(host->Count(QNBlockEvent::BlockChanged), 0);
    // The block did register the edit, so the zero count above is not simply the result of a
    // change that went unnoticed.
    EXPECT_TRUE(block->IsModified(QNEventBlock::SeenId));
}

} // namespace
} // namespace QNElementBlocksTest
