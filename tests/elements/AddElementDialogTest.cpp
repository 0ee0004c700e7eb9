// The add element dialog: which languages it offers and selects, the edits each kind enables,
// the refusals at OK, the element values it builds and the elements it stores.

#include "ElementsFixture.h"

#include "model/elements/CommentElement.h"
#include "model/elements/PersonElement.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

namespace QNElementsTest {
namespace {

class AddElementDialogTest : public ElementsFixture {
protected:
    // The dialog as the user first sees it.
    std::unique_ptr<QNAddElementDialog> Open(int kind = 0, bool allowKindChange = true,
                                             std::vector<LanguageDefinition*> excluded = {})
    {
        auto dialog = std::make_unique<QNAddElementDialog>(kind, allowKindChange);
        dialog->SetExcludedLanguages(std::move(excluded));
        dialog->show();
        Pump();
        return dialog;
    }

    static std::vector<std::string> Offered(QNAddElementDialog& dialog)
    {
        std::vector<std::string> names;
        for (int i = 0; i < dialog.LanguageList()->count(); ++i)
            names.push_back(dialog.LanguageList()->item(i)->text().toStdString());
        return names;
    }
    static std::string Selected(QNAddElementDialog& dialog)
    {
        const QList<QListWidgetItem*> items = dialog.LanguageList()->selectedItems();
        return items.isEmpty() ? "" : items.front()->text().toStdString();
    }
};

TEST_F(AddElementDialogTest, LanguagesOfferedAndSelected)
{
    // One active language is offered even when it is to be left out.
    {
        auto dialog = Open(0, true, {Language("en")});
        EXPECT_EQ(Offered(*dialog), (std::vector<std::string>{"English"}));
        EXPECT_EQ(Selected(*dialog), "English");
    }
    // Several: sorted by label, the left-out one gone, the not-set language never offered,
    // and with the default language left out the first item is selected.
    SetLanguagesActive({"fr", "de"}, true);
    XercesDataElementManager::Instance().LanguageByCode(0)->SetActive(true);
    {
        auto dialog = Open(0, true, {Language("en")});
        EXPECT_EQ(Offered(*dialog), (std::vector<std::string>{"French", "German"}));
        EXPECT_EQ(Selected(*dialog), "French");
    }
    {
        auto dialog = Open();
        EXPECT_EQ(Offered(*dialog), (std::vector<std::string>{"English", "French", "German"}));
        EXPECT_EQ(Selected(*dialog), "English");
    }
}

TEST_F(AddElementDialogTest, NoLanguageLeftRefusesOk)
{
    SetLanguagesActive({"de"}, true);
    auto dialog = Open(0, true, {Language("en"), Language("de")});
    EXPECT_TRUE(Offered(*dialog).empty());
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], Label("UIDialogInvalidLanguage"));
}

TEST_F(AddElementDialogTest, KindSwitchesTheEdits)
{
    auto dialog = Open();
    dialog->TitleEdit()->setText("Dr");
    dialog->NameEdit()->setText("Ann");
    dialog->UnseenEdit()->setPlainText("behind");
    dialog->KindRadio(1)->click();
    EXPECT_EQ(dialog->m_kind, 1);
    EXPECT_TRUE(dialog->KindRadio(1)->isChecked());
    EXPECT_FALSE(dialog->KindRadio(0)->isChecked());
    EXPECT_FALSE(dialog->TitleEdit()->isEnabled());
    EXPECT_FALSE(dialog->NameEdit()->isEnabled());
    EXPECT_TRUE(dialog->TitleEdit()->text().isEmpty());
    EXPECT_TRUE(dialog->NameEdit()->text().isEmpty());
    EXPECT_TRUE(dialog->UnseenEdit()->isEnabled());
    EXPECT_EQ(dialog->SeenLabel()->text().toStdString(), Label("MetadataEventSeen"));

    dialog->KindRadio(0)->click();
    EXPECT_TRUE(dialog->TitleEdit()->isEnabled());
    EXPECT_TRUE(dialog->NameEdit()->isEnabled());
    EXPECT_TRUE(dialog->TitleEdit()->text().isEmpty());

    // Comment: the seen edit carries the comment text under the comment field's label.
    dialog->KindRadio(4)->click();
    EXPECT_EQ(dialog->SeenLabel()->text().toStdString(), Label("MetadataCommentCommentText"));
    EXPECT_FALSE(dialog->UnseenEdit()->isEnabled());
    EXPECT_TRUE(dialog->UnseenEdit()->toPlainText().isEmpty());
    dialog->SeenEdit()->setPlainText("A sunny day\nat the lake");
    dialog->accept();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const CommentElement comment = dialog->BuildCommentElement();
    EXPECT_EQ(comment.GetCommentText(Language("en")), "A sunny day\nat the lake");
    EXPECT_EQ(comment.GetElementId(), -1);
    // A builder of another kind gives the empty element.
    EXPECT_TRUE(dialog->BuildPersonElement().GetLanguages().empty());
}

TEST_F(AddElementDialogTest, InactiveFieldsAndKinds)
{
    SetCategoriesActive({"Person"}, false);
    XercesDataElementManager::Instance().FieldByKey("Event", "MetadataEventUnseen")->SetActive(false);
    {
        // The preselected kind's category is inactive: its button is disabled but marked.
        auto dialog = Open(0, true);
        EXPECT_FALSE(dialog->KindRadio(0)->isEnabled());
        EXPECT_TRUE(dialog->KindRadio(0)->isChecked());
        EXPECT_TRUE(dialog->KindRadio(1)->isEnabled());
        dialog->KindRadio(1)->click();
        EXPECT_TRUE(dialog->SeenEdit()->isEnabled());
        EXPECT_FALSE(dialog->UnseenEdit()->isEnabled());
    }
    {
        // Kind change not allowed: every button disabled, the given kind marked.
        auto dialog = Open(2, false);
        for (int k = 0; k < 5; ++k)
            EXPECT_FALSE(dialog->KindRadio(k)->isEnabled()) << k;
        EXPECT_TRUE(dialog->KindRadio(2)->isChecked());
    }
}

TEST_F(AddElementDialogTest, PrefilledTextLongerThanItsLimit)
{
    QNAddElementDialog dialog(0, false);
    dialog.m_title = QString(60, QChar('t'));
    dialog.m_seen = QStringLiteral("seen");
    dialog.show();
    Pump();
    EXPECT_EQ(dialog.TitleEdit()->text().size(), 60);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], "Enter no more than 50 characters.");
    // Typing more is refused, shortening is not.
    dialog.TitleEdit()->end(false);
    QTest::keyClick(dialog.TitleEdit(), Qt::Key_X);
    EXPECT_EQ(dialog.TitleEdit()->text().size(), 60);
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(dialog.TitleEdit(), Qt::Key_Backspace);
    QTest::keyClick(dialog.TitleEdit(), Qt::Key_X);
    EXPECT_EQ(dialog.TitleEdit()->text().size(), 50);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const PersonElement person = dialog.BuildPersonElement();
    EXPECT_EQ(person.GetTitle(Language("en")), std::string(50, 't'));
    EXPECT_EQ(person.GetSeen(Language("en")), "seen");
}

TEST_F(AddElementDialogTest, LongTextsKeptWhole)
{
    // Texts at their limit, in a script of several bytes a character, arrive whole.
    auto dialog = Open(3);
    const QString seen(5000, QChar(0x00E9));
    dialog->SeenEdit()->setPlainText(seen);
    dialog->accept();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(QString::fromStdString(dialog->BuildOtherElement().GetSeen(Language("en"))), seen);
}

TEST_F(AddElementDialogTest, AddsOneStoredElementPerPicture)
{
    auto dialog = Open(1);
    dialog->SeenEdit()->setPlainText("Wedding");
    dialog->UnseenEdit()->setPlainText("Rain");
    dialog->accept();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);

    dialog->AddElementToImages({});
    EXPECT_EQ(StoredRows("QNElement"), 0);

    dialog->AddElementToImages({Picture(1), Picture(2), Picture(3)});
    EXPECT_EQ(StoredRows("QNElement", "type = 1"), 3);
    EXPECT_EQ(StoredRows("QNEventElement", "seen = 'Wedding' AND unseen = 'Rain' AND languageLabel = 38"), 3);
    EXPECT_EQ(Sql("SELECT COUNT(DISTINCT elementId) FROM QNEventElement;"), "3");
    for (long id : {1, 2, 3}) {
        ASSERT_EQ(Picture(id)->GetEventElements().size(), 1u);
        EXPECT_TRUE(Picture(id)->GetEventElements().front()->IsStored());
    }
    EXPECT_EQ(dialog->AddElementToImage(nullptr), nullptr);
}

} // namespace
} // namespace QNElementsTest
