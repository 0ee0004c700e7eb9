// The language row of the element blocks: one active language or a choice, what Add and
// Delete language offer, the starting language, switching with unsaved edits, removing a
// language, deleting the element, and a category whose fields are all hidden.

#include "ElementBlocksFixture.h"

#include "elements/QNCommentBlock.h"
#include "tray/QNImageTray.h"
#include "elements/QNPersonBlock.h"

#include <QPointer>

namespace QNElementBlocksTest {
namespace {

class LanguageRowTest : public ElementBlocksFixture {};

TEST_F(LanguageRowTest, OneActiveLanguageShowsItsNameEvenWhenTheElementHasOthers)
{
    StorePerson({33, 38}); // German first, then English; only English is active
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});

    // With one active language the choice and both language buttons are not even created, so their
    // accessors return null rather than a hidden widget.
    EXPECT_EQ(block.LanguageChoice(), nullptr);
    EXPECT_EQ(block.AddLanguageButton(), nullptr);
    EXPECT_EQ(block.DeleteLanguageButton(), nullptr);
    ASSERT_NE(block.LanguageName(), nullptr);
    EXPECT_EQ(block.LanguageName()->text(), LangText("en"));
    EXPECT_TRUE(block.LanguageName()->isReadOnly());
    EXPECT_EQ(block.GetCurrentLanguage(), Lang("en"));
    // The stored texts end in the code of their language, so "seen38" proves that the English text
    // is shown although German (33) was stored first.
    EXPECT_EQ(block.Edit(QNPersonBlock::SeenId)->toPlainText(), "seen38");

    // Delete language is never offered: the call does nothing and asks nothing.
    block.RemoveLanguage();
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(StoredPerson()->GetLanguages().size(), 2u);
}

TEST_F(LanguageRowTest, TwoActiveLanguagesWithTheLanguageFieldInactiveShowTheName)
{
    ActivateLanguages({"de"});
    // Two languages are active here, which would normally give a choice. Switching the language
    // field off is the only thing that turns the row back into a plain name.
    DeactivateField("MetadataPersonLanguage", "Language");
    StorePerson({38, 33});
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});

    EXPECT_EQ(block.LanguageChoice(), nullptr);
    ASSERT_NE(block.LanguageName(), nullptr);
    EXPECT_EQ(block.AddLanguageButton(), nullptr);
    // The name says which language is shown: the element's first.
    LanguageDefinition* first = StoredPerson()->GetLanguages().front();
    // The expected language is read back from the element, so the test depends on the order that
    // GetLanguages reports and not on the order given to StorePerson.
    EXPECT_EQ(block.GetCurrentLanguage(), first);
    EXPECT_EQ(block.LanguageName()->text(), QString::fromStdString(first->GetLabelText()));
}

TEST_F(LanguageRowTest, TextsTypedInTheOneActiveLanguageTheElementLacksAreKept)
{
    StorePerson({33}); // German only; English is the one active language
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});
    // The block shows the active language even though the element has no texts in it. The test
    // stops here otherwise, because the typing below would land under another language.
    ASSERT_EQ(block.GetCurrentLanguage(), Lang("en"));
    EXPECT_EQ(block.Edit(QNPersonBlock::SeenId)->toPlainText(), "");
    block.SaveAndNotify(); // nothing typed: no language is added
    EXPECT_FALSE(StoredPerson()->HasLanguage(Lang("en")));

    Type(block.Edit(QNPersonBlock::SeenId), "typed in English");
    block.SaveAndNotify();
    EXPECT_EQ(StoredPerson()->GetSeen(Lang("en")), "typed in English");
    EXPECT_EQ(StoredPerson()->GetSeen(Lang("de")), "seen33");
    // SaveAndNotify is checked on the element in memory. The table is queried only after the
    // picture itself has been saved.
    Picture(1)->Save();
    EXPECT_EQ(Sql("SELECT seen FROM QNPersonElement WHERE languageLabel = 38"), "typed in English");
}

// One case: the language codes the element has, and whether Add and Delete language should then be
// enabled while English (38), German (33) and French (48) are active.
struct ButtonCase {
    std::vector<int> elementLanguages;
    bool addEnabled;
    bool deleteEnabled;
};

// GoogleTest finds this overload through the namespace of ButtonCase and uses it to describe a
// case. {38, 33} is printed as "2 of 3 active languages" instead of as raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.elementLanguages.size() << " of 3 active languages";
}

// The parameter interface is added beside the fixture because ElementBlocksFixture already brings
// the test base class. TestWithParam would bring in a second one.
class LanguageButtonsTest : public ElementBlocksFixture,
                            public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(LanguageButtonsTest, AddAndDeleteLanguageFollowTheElementsLanguages)
{
    ActivateLanguages({"de", "fr"});
    StorePerson(std::initializer_list<int>{}); // picture and element without texts
    PersonElement* element = StoredPerson();
    ASSERT_NE(element, nullptr);
    // The languages are put on the element before the block is built, so the buttons are judged by
    // the state they start in and not by a later update.
    for (int code : GetParam().elementLanguages)
        element->AddLanguage(XercesDataElementManager::Instance().LanguageByCode(code));
    QNPersonBlock block(element, Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});

    ASSERT_NE(block.AddLanguageButton(), nullptr);
    EXPECT_EQ(block.AddLanguageButton()->isEnabled(), GetParam().addEnabled);
    EXPECT_EQ(block.DeleteLanguageButton()->isEnabled(), GetParam().deleteEnabled);
}

// Add needs an active language that the element lacks, and Delete needs at least two languages.
// One of three therefore allows only Add, two of three allow both, and with all three nothing is
// left to add.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageButtonsTest,
                         ::testing::Values(ButtonCase{{38}, true, false},
                                           ButtonCase{{38, 33}, true, true},
                                           ButtonCase{{38, 33, 48}, false, true}));

TEST_F(LanguageRowTest, ChoiceIsSortedAndDefaultLocaleMissingShowsTheFirstItem)
{
    ActivateLanguages({"de", "fr"});
    StorePerson({33, 48}); // German, French; DefaultLocale stays English
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});

    // The expected order is computed from the labels, ignoring case, because the label texts come
    // from the language definitions and not from this test.
    QStringList sorted = {LangText("de"), LangText("fr")};
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    EXPECT_EQ(ChoiceItems(block), sorted);
    EXPECT_EQ(block.LanguageChoice()->currentIndex(), 0);
    // Which language comes first depends on its label, so the expected one is derived from the
    // sorted list. If German leads, its code 33 makes the expected text "seen33".
    LanguageDefinition* first = sorted.front() == LangText("de") ? Lang("de") : Lang("fr");
    EXPECT_EQ(block.GetCurrentLanguage(), first);
    EXPECT_EQ(block.Edit(QNPersonBlock::SeenId)->toPlainText(),
              QString("seen%1").arg(first->GetDBCode()));
}

TEST_F(LanguageRowTest, DefaultLocaleTheElementHasIsShown)
{
    ActivateLanguages({"de"});
    // English is stored first, so German can be the starting language only because the default
    // locale asks for it.
    SetDefaultLocale("de");
    StorePerson({38, 33});
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});
    EXPECT_EQ(block.GetCurrentLanguage(), Lang("de"));
    EXPECT_EQ(block.LanguageChoice()->currentText(), LangText("de"));
    EXPECT_EQ(block.Combo(QNPersonBlock::NameId)->currentText(), "name33");
}

// Picks the item of a language as the user does.
void Pick(QNMultiLanguageElementBlock& block, LanguageDefinition* language)
{
    QComboBox* choice = block.LanguageChoice();
    const int index = choice->findText(QString::fromStdString(language->GetLabelText()));
    // A failed assertion leaves only this helper; the calling test goes on with its own checks.
    ASSERT_GE(index, 0);
    choice->setCurrentIndex(index);
    // Setting the index from code does not raise the combo box's activated signal, so the handler
    // is called directly. It takes no argument, and therefore the new index has to be set first.
    block.OnLanguageChange();
}

TEST_F(LanguageRowTest, SwitchingWithEditsStoresThemUnderThePreviousLanguageOnYes)
{
    ActivateLanguages({"de"});
    StorePerson({38, 33});
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});
    ASSERT_EQ(block.GetCurrentLanguage(), Lang("en"));

    Type(block.Edit(QNPersonBlock::SeenId), "typed in English");
    // An enabled Save button shows that the typed text counts as an edit. Without an edit there
    // would be nothing to ask about when the language changes.
    ASSERT_TRUE(block.SaveButton()->isEnabled());
    // The handler answers until it goes out of scope at the end of the test. It also records the
    // question, so that the number and the text of the prompts can be checked.
    QNPrompt::ScopedHandler yes([this](const QNPrompt::Request& r) {
        prompts.push_back(r.text);
        return QMessageBox::Yes;
    });
    Pick(block, Lang("de"));

    EXPECT_EQ(prompts, std::vector<QString>{Label("UIBlockElementConfirmSaveChanges")});
    PersonElement* element = StoredPerson();
    // The edit has to be stored before the current language changes. If the order were reversed,
    // the English text would overwrite "seen33" under German.
    EXPECT_EQ(element->GetSeen(Lang("en")), "typed in English");
    EXPECT_EQ(element->GetSeen(Lang("de")), "seen33");
    EXPECT_EQ(block.GetCurrentLanguage(), Lang("de"));
    EXPECT_EQ(block.Edit(QNPersonBlock::SeenId)->toPlainText(), "seen33");
    EXPECT_TRUE(block.IsUnchanged());
    // Save and Revert keep their state; the view is told, so that the picture is stored.
    EXPECT_TRUE(block.SaveButton()->isEnabled());
    Deliver();
    EXPECT_EQ(host->Count(QNBlockEvent::BlockSaved), 1);
}

TEST_F(LanguageRowTest, SwitchingWithEditsDropsThemOnNo)
{
    ActivateLanguages({"de"});
    StorePerson({38, 33});
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});
    Type(block.Edit(QNPersonBlock::UnseenId), "dropped");
    QNPrompt::ScopedHandler no([](const QNPrompt::Request&) { return QMessageBox::No; });
    Pick(block, Lang("de"));

    // After No the element must look as if nothing had been typed: the old English text is still
    // there, and neither the edit nor the switch has marked the element dirty.
    EXPECT_EQ(StoredPerson()->GetUnseen(Lang("en")), "unseen38");
    EXPECT_FALSE(StoredPerson()->IsDirty());
    EXPECT_FALSE(block.SaveButton()->isEnabled());
    EXPECT_EQ(block.Edit(QNPersonBlock::UnseenId)->toPlainText(), "unseen33");
}

TEST_F(LanguageRowTest, RemovingTheShownLanguageAsksWithItsNameAndReloads)
{
    ActivateLanguages({"de"});
    StorePerson({38, 33});
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});

    QNPrompt::ScopedHandler no([this](const QNPrompt::Request& r) {
        prompts.push_back(r.text);
        return QMessageBox::No;
    });
    block.RemoveLanguage();
    // Exactly one question is expected, and the assertion also protects the access to the first
    // prompt below.
    ASSERT_EQ(prompts.size(), 1u);
    // The question contains the name of the language, so it is searched for that name instead of
    // being compared with a fixed label.
    EXPECT_TRUE(prompts[0].contains(LangText("en")));
    EXPECT_EQ(StoredPerson()->GetLanguages().size(), 2u);

    // The refusing handler above is still in scope, so this part relies on the handler made last
    // being the one that answers.
    QNPrompt::ScopedHandler yes([](const QNPrompt::Request&) { return QMessageBox::Yes; });
    block.RemoveLanguage();
    // With English gone, German is the only language left and becomes the current one. That also
    // turns the buttons round: the last language cannot be deleted, and English is free to be
    // added again.
    EXPECT_EQ(StoredPerson()->GetLanguages(), std::vector<LanguageDefinition*>{Lang("de")});
    EXPECT_EQ(ChoiceItems(block), QStringList{LangText("de")});
    EXPECT_EQ(block.GetCurrentLanguage(), Lang("de"));
    EXPECT_FALSE(block.DeleteLanguageButton()->isEnabled());
    EXPECT_TRUE(block.AddLanguageButton()->isEnabled());

    // The removal reaches the catalogue with the picture.
    Picture(1)->Save();
    EXPECT_EQ(Sql("SELECT languageLabel FROM QNPersonElement WHERE elementId = 10"), "33");
}

TEST_F(LanguageRowTest, DeleteElementRemovesItFromThePictureAndTheBlockGoes)
{
    StorePerson({38});
    // The block is created with new because a confirmed deletion also destroys the block. An
    // object on the stack would be destroyed a second time at the end of the scope.
    auto* block = new QNPersonBlock(StoredPerson(), Picture(1), nullptr, true, host.get());
    // QPointer becomes null when the widget is destroyed, so it can be tested after the raw
    // pointer is no longer valid.
    QPointer<QNPersonBlock> alive(block);
    Show(*block, {Picture(1)});

    QNPrompt::ScopedHandler no([](const QNPrompt::Request&) { return QMessageBox::No; });
    block->DeleteElement();
    Deliver();
    // After No the block must still exist. The test stops here if it does not, since the raw
    // pointer is used again below.
    ASSERT_TRUE(alive);
    EXPECT_EQ(Sql("SELECT count(*) FROM QNElement"), "1");

    QNPrompt::ScopedHandler yes([this](const QNPrompt::Request& r) {
        prompts.push_back(r.text);
        return QMessageBox::Yes;
    });
    block->DeleteElement();
    // The first handler does not record its question, so the list holds only the one that was
    // answered with Yes.
    EXPECT_EQ(prompts, std::vector<QString>{Label("UIBlockMultiLanguageElementConfirmDelete")});
    EXPECT_TRUE(Picture(1)->GetPersonElements().empty());
    // The picture is not saved in this test: the rows must be gone from the catalogue as soon as
    // DeleteElement returns.
    EXPECT_EQ(Sql("SELECT count(*) FROM QNElement"), "0");
    EXPECT_EQ(Sql("SELECT count(*) FROM QNPersonElement"), "0");
    // Deferred deletions are normally carried out when control returns to an event loop. None is
    // running here, so they are sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

TEST_F(LanguageRowTest, DeleteElementWithSeveralSelectedPicturesTouchesOnlyItsOwn)
{
    // Each picture gets one person with an English text: element 10 belongs to picture 1 and
    // element 20 to picture 2. The person rows name no columns, so their values must follow the
    // column order of the table.
    Sql("INSERT INTO QNImage (imageId, statusLabel, formatId) VALUES (1, 1, 2), (2, 1, 2);"
        "INSERT INTO QNElement (elementId, imageId, type) VALUES (10, 1, 0), (20, 2, 0);"
        "INSERT INTO QNPersonElement VALUES (10, 38, '', 'one', '', ''), (20, 38, '', 'two', '', '');");
    ConnectCatalogue();
    QNImageTray tray;
    tray.AddImageWithThumbnail(Picture(1), false);
    tray.AddImageWithThumbnail(Picture(2), false);
    // Both pictures are selected, so a deletion that followed the tray's selection instead of the
    // block's own picture would also remove element 20.
    tray.SetSelected(0, true);
    tray.SetSelected(1, true);
    auto* block = new QNPersonBlock(StoredPerson(), Picture(1), nullptr, true, host.get());
    QNPrompt::ScopedHandler yes([](const QNPrompt::Request&) { return QMessageBox::Yes; });
    block->DeleteElement();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Picture(1)->GetPersonElements().empty());
    ASSERT_EQ(Picture(2)->GetPersonElements().size(), 1u);
    EXPECT_EQ(Picture(2)->GetPersonElements().front()->GetName(Lang("en")), "two");
    EXPECT_EQ(Sql("SELECT elementId FROM QNElement"), "20");
}

TEST_F(LanguageRowTest, AllFieldsHiddenShowsOnlyTheNoticeAndTheOperationsDoNothing)
{
    ActivateLanguages({"de"});
    // All three fields have to be inactive; a single active one would leave something to show
    // besides the notice.
    DeactivateField("MetadataCommentLanguage", "Language");
    DeactivateField("MetadataCommentCommentText");
    DeactivateField("MetadataCommentAmount", "Integer");
    CommentElement element;
    element.AddLanguage(Lang("en"));
    element.AddLanguage(Lang("de"));
    element.SetCommentText(Lang("en"), "kept");
    // The setters above may mark the element as changed. Clearing the flag here makes the last
    // check speak only for the operations called on the block.
    element.SetDirty(false);
    // The block gets no picture and works on a local element. The element is declared first and
    // therefore outlives the block that points to it.
    QNCommentBlock block(&element, nullptr, nullptr, true, host.get());
    Show(block, {});

    ASSERT_NE(block.AllHiddenNotice(), nullptr);
    EXPECT_EQ(block.AllHiddenNotice()->text(), Label("UIBlockFieldAllHidden"));
    EXPECT_EQ(block.AllHiddenNotice()->y(), QNMetadataBlock::CollapsedHeight + 1 + 40);
    // The notice wraps at the block's width; the block ends 5 pixels below it.
    const QLabel* notice = block.AllHiddenNotice();
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the first row below
    // it. A notice at y 60 with a height of 30 has its bottom at 89, which makes the full height
    // 95.
    EXPECT_EQ(block.GetFullHeight(), notice->geometry().bottom() + 1 + 5);
    EXPECT_EQ(block.LanguageChoice(), nullptr);
    EXPECT_EQ(block.LanguageName(), nullptr);
    EXPECT_EQ(block.Edit(QNCommentBlock::TextId), nullptr);
    EXPECT_EQ(block.SaveButton(), nullptr);

    // These calls are made although the block has no Save button and no language row, so each has
    // to cope with the widgets being absent.
    block.SaveAndNotify();
    block.RevertAndNotify();
    block.RemoveLanguage();
    Deliver();
    EXPECT_EQ(host->Count(QNBlockEvent::BlockSaved), 0);
    EXPECT_EQ(host->Count(QNBlockEvent::BlockReverted), 0);
    EXPECT_EQ(element.GetLanguages().size(), 2u);
    EXPECT_FALSE(element.IsDirty());
}

TEST_F(LanguageRowTest, ReadOnlyHidesTheRowButtonsAndKeepsTheChoice)
{
    ActivateLanguages({"de"});
    StorePerson({38, 33});
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});
    block.SetEditable(false);
    // Read-only hides the buttons but does not remove them: the accessors still return widgets,
    // unlike in the case of a single active language.
    EXPECT_FALSE(block.AddLanguageButton()->isVisible());
    EXPECT_FALSE(block.DeleteLanguageButton()->isVisible());
    EXPECT_FALSE(block.DeleteElementButton()->isVisible());
    EXPECT_FALSE(block.SaveButton()->isVisible());
    // The choice stays usable because looking at another language changes nothing in the element.
    EXPECT_TRUE(block.LanguageChoice()->isVisible());
    block.SetEditable(true);
    EXPECT_TRUE(block.DeleteElementButton()->isVisible());
    EXPECT_TRUE(block.AddLanguageButton()->isVisible());
}

TEST_F(LanguageRowTest, ToolTipsOfTheRowAndTheFields)
{
    ActivateLanguages({"de"});
    StorePerson({38, 33});
    QNPersonBlock block(StoredPerson(), Picture(1), nullptr, true, host.get());
    Show(block, {Picture(1)});
    // The expected tips are looked up by key, so the test checks which label each widget uses and
    // not the wording of the label.
    EXPECT_EQ(block.DeleteElementButton()->toolTip(), Label("UIToolTipElementDelete"));
    EXPECT_EQ(block.LanguageChoice()->toolTip(), Label("UIToolTipElementLanguage"));
    EXPECT_EQ(block.AddLanguageButton()->toolTip(), Label("UIToolTipElementAddLanguage"));
    EXPECT_EQ(block.DeleteLanguageButton()->toolTip(), Label("UIToolTipElementDeleteLanguage"));
    EXPECT_EQ(block.Combo(QNPersonBlock::TitleId)->toolTip(), Label("UIToolTipPersonTitle"));
    EXPECT_EQ(block.Edit(QNPersonBlock::UnseenId)->toolTip(), Label("UIToolTipPersonUnseen"));
    EXPECT_EQ(block.SaveButton()->toolTip(), Label("UIToolTipBlockSave"));
}

} // namespace
} // namespace QNElementBlocksTest
