// The text fields of the element blocks: read-only and editable states, inactive fields,
// what Save writes, the remembered titles and names, and Add language.

#include "ElementBlocksFixture.h"

#include "elements/QNCommentBlock.h"
#include "elements/QNEventBlock.h"
#include "controls/QNHistoryCombo.h"
#include "elements/QNPersonBlock.h"

#include <QSettings>
#include <QTest>

namespace QNElementBlocksTest {
namespace {

// Checks how the text fields of person, event and comment blocks follow their element, against a
// host window that counts the events the blocks send. A test usually stores or builds an element,
// shows a block on it, types into a field, and then compares the block, the element and sometimes
// the catalogue row. Three stores matter here: Save and Add language change the element in memory,
// the picture's own Save writes the catalogue, and remembered entries live in the application
// settings. Settings, active languages and active fields are prepared before a block is built, and
// host events are counted only after Deliver.
class ElementFieldsTest : public ElementBlocksFixture {
protected:
    // Reads the numbered keys from 0 up to the first empty one. It looks at six keys, one more
    // than the five titles a list keeps here, so a sixth entry left behind would show in the
    // comparison.
    static QStringList Remembered(const char* prefix)
    {
        QSettings settings;
        settings.beginGroup("Settings");
        QStringList list;
        for (int i = 0; i < 6; ++i) {
            const QString v = settings.value(QString("%1%2").arg(prefix).arg(i)).toString();
            if (v.isEmpty())
                break;
            list << v;
        }
        return list;
    }
    // Writes entries as prefix0, prefix1 and so on, the layout Remembered reads. Higher numbers
    // from an earlier, longer list are not removed.
    static void Remember(const char* prefix, const QStringList& entries)
    {
        QSettings settings;
        settings.beginGroup("Settings");
        for (int i = 0; i < entries.size(); ++i)
            settings.setValue(QString("%1%2").arg(prefix).arg(i), entries[i]);
    }

    // Text typed into the shown language is asked about before the add element dialog, as a
    // change of language asks: Yes stores it (and the dialog offers it), No shows the stored
    // texts again. kept: the English seen text afterwards.
    void AddLanguageAfterTyping(QMessageBox::StandardButton answer, const std::string& kept)
    {
        // Only English gets stored below, so German is still free and the dialog can offer it.
        ActivateLanguages({"de", "fr"});
        StorePerson({38});
        QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
        Show(block, {Picture(1)});
        Type(block.Edit(QNPersonBlock::SeenId), "typed seen");
        // Without a pending edit there is no question, and the rest of the check would mean
        // nothing.
        ASSERT_FALSE(block.IsUnchanged());

        // The handler answers only while this object lives. It records each text, so a second
        // question would be noticed as well as a missing one.
        QNPrompt::ScopedHandler answering([this, answer](const QNPrompt::Request& r) {
            prompts.push_back(r.text);
            return answer;
        });
        DialogSeen seen;
        // The runner is shared by every dialog and this one reports into the local seen, so the
        // previous runner goes back right after the call.
        const auto previous = QNAddElementDialog::SetRunner(AnswerAddDialog(seen, "de"));
        block.AddLanguage();
        QNAddElementDialog::SetRunner(previous);

        EXPECT_EQ(prompts, std::vector<QString>{Label("UIBlockElementConfirmSaveChanges")});
        ASSERT_EQ(seen.runs, 1);
        // The dialog already offers the kept text, which shows that the question is settled before
        // the dialog opens. With Yes that is "typed seen", with No "seen38".
        EXPECT_EQ(seen.seen.toStdString(), kept);
        PersonElement* element = StoredPerson();
        EXPECT_EQ(element->GetSeen(Lang("en")), kept);
        // The runner is given no text of its own here, so German takes over what the dialog
        // offered.
        EXPECT_EQ(element->GetSeen(Lang("de")), kept);
        EXPECT_EQ(block.GetCurrentLanguage(), Lang("en"));
        EXPECT_EQ(block.Edit(QNPersonBlock::SeenId)->toPlainText().toStdString(), kept);
        // Nothing is left to ask about when the selection changes.
        EXPECT_TRUE(block.IsUnchanged());

        Picture(1)->Save();
        // Label 38 is English and 33 is German. The English row has the kept text only once the
        // picture is saved.
        EXPECT_EQ(Sql("SELECT seen FROM QNPersonElement WHERE languageLabel = 38"), kept);
    }
};

TEST_F(ElementFieldsTest, PersonReadOnlyShowsTextsAndEditableSwapsBackWithoutReloading)
{
    StorePerson({38});
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    // Read-only is set before the block is shown, so the state has to hold for controls that
    // appear later.
    block.SetEditable(false);
    Show(block, {Picture(1)});

    // Title and name swap the combo for a plain text, while the two edits further down stay
    // visible and merely refuse typing.
    for (int id : {QNPersonBlock::TitleId, QNPersonBlock::NameId}) {
        EXPECT_FALSE(block.Combo(id)->isVisible());
        EXPECT_TRUE(block.ReadOnlyText(id)->isVisible());
    }
    EXPECT_EQ(block.ReadOnlyText(QNPersonBlock::TitleId)->text(), "title38");
    for (int id : {QNPersonBlock::SeenId, QNPersonBlock::UnseenId}) {
        EXPECT_TRUE(block.Edit(id)->isVisible());
        EXPECT_TRUE(block.Edit(id)->isReadOnly());
    }

    // A text typed while editable survives the switches: nothing is reloaded.
    block.SetEditable(true);
    EXPECT_TRUE(block.Combo(QNPersonBlock::NameId)->isVisible());
    EXPECT_FALSE(block.ReadOnlyText(QNPersonBlock::NameId)->isVisible());
    EXPECT_FALSE(block.Edit(QNPersonBlock::SeenId)->isReadOnly());
    Type(block.Edit(QNPersonBlock::SeenId), "typed");
    // Off and on again: a reload from the element at either switch would bring back "seen38" and
    // lose the typed text.
    block.SetEditable(false);
    block.SetEditable(true);
    EXPECT_EQ(block.Edit(QNPersonBlock::SeenId)->toPlainText(), "typed");
    EXPECT_EQ(block.Combo(QNPersonBlock::NameId)->currentText(), "name38");
}

TEST_F(ElementFieldsTest, InactiveTitleLeavesNoGapAndAShorterBlock)
{
    // Below the header: the language row (45), two combos (45 each), two edits (65 each)
    // and 10 pixels.
    const int top = QNMetadataBlock::CollapsedHeight + 1;
    // The parts below the header add up to 45 + 90 + 130 + 10 = 275 pixels.
    const int fullHeight = top + 45 + 90 + 130 + 10;
    {
        // A block also works on an element without a picture, which is enough for checking the
        // layout. The inner scope closes this block before the field is switched off, and the
        // element is declared first so that it outlives its block.
        PersonElement element;
        element.AddLanguage(Lang("en"));
        QNPersonBlock block(&element, nullptr, nullptr, true, host.get());
        Show(block, {});
        EXPECT_EQ(block.GetFullHeight(), fullHeight);
        EXPECT_EQ(block.FieldLabel(QNPersonBlock::TitleId)->y(), top + 45);
        EXPECT_EQ(block.FieldLabel(QNPersonBlock::NameId)->y(), top + 90);
    }
    // This must come before the second block is built, since the block is expected to leave the
    // field out from the start.
    DeactivateField("MetadataPersonTitle");
    PersonElement element;
    element.AddLanguage(Lang("en"));
    QNPersonBlock block(&element, nullptr, nullptr, true, host.get());
    Show(block, {});
    // An inactive field has no controls at all: its accessors return null, so code that walks the
    // fields has to test for that.
    EXPECT_EQ(block.FieldLabel(QNPersonBlock::TitleId), nullptr);
    EXPECT_EQ(block.Combo(QNPersonBlock::TitleId), nullptr);
    // The name moves up from top + 90 to top + 45, into the place of the title, and the block gets
    // shorter by the same 45 pixels.
    EXPECT_EQ(block.FieldLabel(QNPersonBlock::NameId)->y(), top + 45);
    EXPECT_EQ(block.GetFullHeight(), fullHeight - 45);
    // Saving skips the absent field.
    Type(block.Edit(QNPersonBlock::SeenId), "seen");
    block.SaveAndNotify();
    EXPECT_EQ(element.GetSeen(Lang("en")), "seen");
    EXPECT_EQ(element.GetTitle(Lang("en")), "");
}

TEST_F(ElementFieldsTest, SaveWritesOnlyTheEditedTextOfTheShownLanguage)
{
    ActivateLanguages({"de"});
    // The block shows English (38). German (33) is stored as well, to prove that Save leaves a
    // language that is not shown alone.
    StorePerson({38, 33});
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});
    // Shown texts are not edits.
    EXPECT_TRUE(block.IsUnchanged());
    EXPECT_FALSE(block.SaveButton()->isEnabled());

    // The seen text is changed in the element behind the block's back: Save must not write
    // the shown (older) seen text over it.
    StoredPerson()->SetSeen(Lang("en"), "changed elsewhere");
    // Only this field is edited, so it is the only one Save may write. The seen field still shows
    // "seen38", which the element no longer holds.
    Type(block.Edit(QNPersonBlock::UnseenId), "new unseen");
    Deliver();
    EXPECT_EQ(host->Count(QNBlockEvent::BlockChanged), 1);
    EXPECT_TRUE(block.SaveButton()->isEnabled());

    block.SaveAndNotify();
    Deliver();
    PersonElement* element = StoredPerson();
    EXPECT_EQ(element->GetUnseen(Lang("en")), "new unseen");
    // Writing all shown fields instead of the edited ones would put "seen38" back here.
    EXPECT_EQ(element->GetSeen(Lang("en")), "changed elsewhere");
    EXPECT_EQ(element->GetTitle(Lang("en")), "title38");
    EXPECT_EQ(element->GetUnseen(Lang("de")), "unseen33");
    EXPECT_TRUE(block.IsUnchanged());
    EXPECT_FALSE(block.SaveButton()->isEnabled());
    EXPECT_EQ(host->Count(QNBlockEvent::BlockSaved), 1);

    // Until now only the element in memory has changed. The rows are checked after the picture is
    // saved.
    Picture(1)->Save();
    EXPECT_EQ(Sql("SELECT unseen FROM QNPersonElement WHERE languageLabel = 38"), "new unseen");
    EXPECT_EQ(Sql("SELECT unseen FROM QNPersonElement WHERE languageLabel = 33"), "unseen33");
}

TEST_F(ElementFieldsTest, RevertShowsTheElementsTextsAgain)
{
    StorePerson({38});
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});
    // A real key press goes through the line edit of the combo, so the block has to notice the
    // change itself.
    QTest::keyClicks(block.Combo(QNPersonBlock::NameId)->lineEdit(), "X");
    EXPECT_TRUE(block.IsModified(QNPersonBlock::NameId));
    block.RevertAndNotify();
    Deliver();
    EXPECT_EQ(block.Combo(QNPersonBlock::NameId)->currentText(), "name38");
    EXPECT_TRUE(block.IsUnchanged());
    EXPECT_EQ(host->Count(QNBlockEvent::BlockReverted), 1);
    // The typed X never reached the element, because only a Save writes there.
    EXPECT_EQ(StoredPerson()->GetName(Lang("en")), "name38");
}

// A remembered name shown in the name field is no choice of the user's: leaving the field
// (after a Revert made while it kept the focus, or after merely passing through) leaves the
// block unchanged, so that no question follows when the selection changes.
TEST_F(ElementFieldsTest, LeavingAFieldThatShowsARememberedTextChangesNothing)
{
    // The stored name is also an entry of the list, at index 1. That match is the point of the
    // test: the combo could take the shown text for a picked entry when the focus leaves.
    Remember("PersonNameCombo", {"Ann", "name38", "Bob"});
    StorePerson({38});
    // The first round types X, reverts with the focus still in the field and then leaves. The
    // second only enters and leaves.
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "typed, reverted, left" : "passed through");
        QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
        // A control gets the keyboard focus only in an active window, so the host is activated
        // first. The result of the wait is ignored, as the check for the focus below stops the
        // test if it failed.
        host->show();
        host->activateWindow();
        (void)QTest::qWaitForWindowActive(host.get());
        Show(block, {Picture(1)});
        QLineEdit* name = block.Combo(QNPersonBlock::NameId)->lineEdit();
        name->setFocus();
        Deliver();
        ASSERT_TRUE(name->hasFocus());
        if (typed) {
            QTest::keyClicks(name, "X");
            ASSERT_FALSE(block.IsUnchanged());
            block.RevertAndNotify();
            Deliver();
            EXPECT_TRUE(name->hasFocus()) << "the Revert took the focus";
            EXPECT_EQ(name->text(), "name38");
            EXPECT_TRUE(block.IsUnchanged());
        }
        // Moving to another field takes the focus off the name, which is the moment a false edit
        // would appear.
        block.Edit(QNPersonBlock::SeenId)->setFocus();
        Deliver();
        EXPECT_EQ(name->text(), "name38");
        EXPECT_TRUE(block.IsUnchanged());
        EXPECT_FALSE(block.IsModified(QNPersonBlock::NameId));
        // The window goes within the round, as the next round shows a new block on the same host.
        block.DestroyWindow();
    }
}

TEST_F(ElementFieldsTest, StoredTitleGoesToTheTopOfFiveRememberedTitles)
{
    Remember("PersonTitleCombo", {"A", "B", "Dr", "C", "D"});
    StorePerson({38});
    auto block = std::make_unique<QNPersonBlock>(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(*block, {Picture(1)});
    // Showing the block does not add the stored "title38" to the list; only a Save of an edited
    // title does.
    EXPECT_EQ(block->Combo(QNPersonBlock::TitleId)->Items(), QStringList({"A", "B", "Dr", "C", "D"}));

    QLineEdit* title = block->Combo(QNPersonBlock::TitleId)->lineEdit();
    // Key clicks insert at the cursor, so the old title has to be cleared first.
    title->clear();
    QTest::keyClicks(title, "Dr");
    block->SaveAndNotify();
    EXPECT_EQ(StoredPerson()->GetTitle(Lang("en")), "Dr");
    // "Dr" moves from index 2 to the front and is not listed twice, so there are still five
    // entries. The block is still open here, so it is Save that writes the settings, not the
    // closing of the block.
    EXPECT_EQ(Remembered("PersonTitleCombo"), QStringList({"Dr", "A", "B", "C", "D"}));

    // An unchanged name is not added; a new title pushes the oldest out.
    title->clear();
    QTest::keyClicks(title, "Prof");
    block->SaveAndNotify();
    // "Prof" would make six entries, so "D" drops off the end.
    EXPECT_EQ(Remembered("PersonTitleCombo"), QStringList({"Prof", "Dr", "A", "B", "C"}));
    // The name field showed "name38" through both saves but was never edited.
    EXPECT_TRUE(Remembered("PersonNameCombo").isEmpty());
}

TEST_F(ElementFieldsTest, ClosingAPersonBlockWritesItsRememberedEntriesBack)
{
    Remember("PersonNameCombo", {"Ann", "Bob"});
    StorePerson({38});
    {
        QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
        Show(block, {Picture(1)});
        // The settings are emptied while the block is open. Entries found after the scope ends can
        // therefore only come from the block, which writes its own copy when it is destroyed.
        QSettings().remove("Settings");
    }
    // Nothing was stored, and still the list is written back.
    EXPECT_EQ(Remembered("PersonNameCombo"), QStringList({"Ann", "Bob"}));
}

TEST_F(ElementFieldsTest, AddLanguageOffersTheShownTextsAndMergesTheNewLanguage)
{
    ActivateLanguages({"de", "fr"});
    StorePerson({38});
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});

    DialogSeen seen;
    // The extra text replaces the offered seen text, so German and English can be told apart
    // afterwards.
    const auto previous = QNAddElementDialog::SetRunner(AnswerAddDialog(seen, "de", "seen in German"));
    block.AddLanguage();
    QNAddElementDialog::SetRunner(previous);

    // Nothing was typed: no question.
    EXPECT_TRUE(prompts.empty());
    ASSERT_EQ(seen.runs, 1);
    EXPECT_EQ(seen.title, "title38");
    EXPECT_EQ(seen.name, "name38");
    EXPECT_EQ(seen.seen, "seen38");
    EXPECT_EQ(seen.unseen, "unseen38");
    // English already has texts in this element, so adding it again is not possible.
    EXPECT_FALSE(seen.languages.contains(LangText("en")));
    EXPECT_TRUE(seen.languages.contains(LangText("de")));
    EXPECT_TRUE(seen.kindChangeable); // only the block's own kind may be enabled

    PersonElement* element = StoredPerson();
    // The new language goes behind the existing one, and the block keeps showing English.
    EXPECT_EQ(element->GetLanguages(), (std::vector<LanguageDefinition*>{Lang("en"), Lang("de")}));
    EXPECT_EQ(element->GetSeen(Lang("de")), "seen in German");
    EXPECT_EQ(element->GetSeen(Lang("en")), "seen38");
    EXPECT_EQ(block.GetCurrentLanguage(), Lang("en"));
    EXPECT_EQ(block.Edit(QNPersonBlock::SeenId)->toPlainText(), "seen38");
    EXPECT_TRUE(block.IsUnchanged());
    EXPECT_EQ(ChoiceItems(block).size(), 2);
    EXPECT_TRUE(element->IsDirty());
    // The element is changed and dirty, but the catalogue still has just the English row.
    EXPECT_EQ(Sql("SELECT count(*) FROM QNPersonElement"), "1");
    // The view is told, as by a Save: the explorer stores the picture at once.
    Deliver();
    EXPECT_EQ(host->Count(QNBlockEvent::BlockSaved), 1);

    Picture(1)->Save();
    EXPECT_EQ(Sql("SELECT seen FROM QNPersonElement WHERE languageLabel = 33"), "seen in German");
}

TEST_F(ElementFieldsTest, AddLanguageStoresTheTypedTextOnYes)
{
    AddLanguageAfterTyping(QMessageBox::Yes, "typed seen");
}

TEST_F(ElementFieldsTest, AddLanguageShowsTheStoredTextOnNo)
{
    AddLanguageAfterTyping(QMessageBox::No, "seen38");
}

TEST_F(ElementFieldsTest, AddLanguageCancelledChangesNothing)
{
    ActivateLanguages({"de"});
    StorePerson({38});
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});
    DialogSeen seen;
    // A null language stands for a cancelled dialog: the runner is called, yet nothing is taken
    // over.
    const auto previous = QNAddElementDialog::SetRunner(AnswerAddDialog(seen, nullptr));
    block.AddLanguage();
    QNAddElementDialog::SetRunner(previous);
    EXPECT_EQ(seen.runs, 1);
    EXPECT_EQ(StoredPerson()->GetLanguages().size(), 1u);
    // A dirty element would be written by the next save although the user cancelled.
    EXPECT_FALSE(StoredPerson()->IsDirty());
    EXPECT_EQ(ChoiceItems(block), QStringList{LangText("en")});
}

TEST_F(ElementFieldsTest, CommentAddLanguagePassesTheTextThroughTheSeenField)
{
    ActivateLanguages({"de"});
    // Type 4 goes with a row in the comment table. The rows are inserted before the catalogue is
    // connected and the picture is asked for, so the comment is there to be read.
    Sql("INSERT INTO QNImage (imageId, statusLabel, formatId) VALUES (1, 1, 2);"
        "INSERT INTO QNElement (elementId, imageId, type) VALUES (11, 1, 4);"
        "INSERT INTO QNCommentElement VALUES (11, 38, 'english comment');");
    ConnectCatalogue();
    CommentElement* element = Picture(1)->GetCommentElements().front();
    QNCommentBlock block(element, Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});
    // A comment has one edit and no combos: 45 for the language row, 65 for the edit and 10
    // pixels, 120 below the header.
    EXPECT_EQ(block.GetFullHeight(), QNMetadataBlock::CollapsedHeight + 1 + 45 + 65 + 10);

    DialogSeen seen;
    const auto previous =
        QNAddElementDialog::SetRunner(AnswerAddDialog(seen, "de", "deutscher Kommentar"));
    block.AddLanguage();
    QNAddElementDialog::SetRunner(previous);
    // The dialog has no field of its own for a comment, so the text travels in the seen field both
    // ways.
    EXPECT_EQ(seen.seen, "english comment");
    EXPECT_EQ(element->GetCommentText(Lang("de")), "deutscher Kommentar");
    EXPECT_EQ(element->GetCommentText(Lang("en")), "english comment");
    // English and German are now both used and no other language is active, so there is nothing
    // left to add.
    EXPECT_FALSE(block.AddLanguageButton()->isEnabled());
}

TEST_F(ElementFieldsTest, SaveRefreshesTheCaptionFromTheElement)
{
    EventElement element;
    element.AddLanguage(Lang("en"));
    QNEventBlock block(&element, nullptr, nullptr, true, host.get());
    Show(block, {});
    Type(block.Edit(QNEventBlock::SeenId), "Harvest festival");
    block.SaveAndNotify();
    // The caption is compared with the element's display text, not with the typed text, as the
    // element decides how it is shown.
    EXPECT_EQ(block.GetCaption().toStdString(), element.GetDisplayText());
    EXPECT_EQ(block.CaptionStatic()->text(), block.GetCaption());
    EXPECT_EQ(element.GetSeen(Lang("en")), "Harvest festival");
}

TEST_F(ElementFieldsTest, EditsStretchToTheBlockWidth)
{
    EventElement element;
    element.AddLanguage(Lang("en"));
    QNEventBlock block(&element, nullptr, nullptr, true, host.get());
    Show(block, {});
    block.Window()->resize(300, block.GetFullHeight());
    EXPECT_EQ(block.Edit(QNEventBlock::UnseenId)->geometry().left(), 10);
    // 300 pixels less a margin of 10 on either side.
    EXPECT_EQ(block.Edit(QNEventBlock::UnseenId)->width(), 280);
    // QRect::right() is one less than left plus width, hence the + 1 to get the true edge.
    EXPECT_EQ(block.LanguageName()->geometry().right() + 1, 290);
    // The delete button ends at 236, which leaves the last 64 pixels of the header free.
    EXPECT_EQ(block.DeleteElementButton()->geometry().right() + 1, 300 - 64);
    // No width limit: the edits take what the block has.
    block.Window()->resize(600, block.GetFullHeight());
    EXPECT_EQ(block.Edit(QNEventBlock::UnseenId)->width(), 580);
}

} // namespace
} // namespace QNElementBlocksTest
