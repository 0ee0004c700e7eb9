// The authors and distributors page and its dialog over a small catalogue: authors Ann (on
// pictures 1 and 2) and bob (on none), distributor Pictures Ltd (on picture 1).

#include "SettingsFixture.h"

#include "model/records/Author.h"
#include "model/records/Company.h"
#include "model/definitions/CountryDefinition.h"
#include "core/Image.h"
#include "controls/ControlId.h"
#include "settings/QNAddressBookSettingsPage.h"
#include "settings/QNAddressRecordDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

using QNSettingsTest::SettingsFixture;
using Kind = QNAddressRecordDialog::Kind;

class AddressBookTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        Sql("INSERT INTO QNImage (imageId, statusLabel) VALUES (1, 1), (2, 1);"
            "INSERT INTO QNAuthor (authorId, name, email, city) VALUES (1, 'Ann', 'ann@example.org', 'Oxford'),"
            " (2, 'bob', '', '');"
            "INSERT INTO QNAuthorImageLink (authorId, imageId) VALUES (1, 1), (1, 2);"
            "INSERT INTO QNCompany (companyId, name, contactName) VALUES (1, 'Pictures Ltd', 'Carol');"
            "INSERT INTO QNCompanyImageLink (companyId, imageId) VALUES (1, 1);");
        ConnectCatalogue();
    }

    void TearDown() override
    {
        QNAddressBookSettingsPage::SetDialogRunner({});
        SettingsFixture::TearDown();
    }

    // The dialog answers: each run fills the given texts by row, picks the country by name
    // when given, then presses OK (the dialog's own check decides); no answers left: Cancel.
    struct Answer {
        std::vector<std::pair<int, QString>> texts;
        QString country;
    };
    void Answers(std::vector<Answer> answers)
    {
        m_answers = std::move(answers);
        QNAddressBookSettingsPage::SetDialogRunner([this](QNAddressRecordDialog& dialog) {
            if (m_answers.empty())
                return false;
            const Answer a = m_answers.front();
            m_answers.erase(m_answers.begin());
            shown.push_back(dialog.Edit(0)->text());
            for (const auto& [row, text] : a.texts)
                dialog.Edit(row)->setText(text);
            if (!a.country.isEmpty())
                dialog.CountryCombo()->setCurrentIndex(dialog.CountryCombo()->findText(a.country));
            dialog.accept();
            return dialog.result() == QDialog::Accepted;
        });
    }

    std::unique_ptr<QNAddressBookSettingsPage> ShowPage()
    {
        auto page = std::make_unique<QNAddressBookSettingsPage>();
        page->Create();
        return page;
    }

    static QStringList Entries(const QNAddressBookSettingsPage& page, Kind kind)
    {
        QStringList texts;
        for (int i = 0; i < page.List(kind)->count(); ++i)
            texts << page.List(kind)->item(i)->text();
        return texts;
    }

    static void Select(QNAddressBookSettingsPage& page, Kind kind, const QString& text)
    {
        const auto found = page.List(kind)->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        page.List(kind)->setCurrentItem(found.front());
    }

    std::vector<QString> shown;

private:
    std::vector<Answer> m_answers;
};

constexpr Kind kAuthor = QNAddressRecordDialog::AuthorKind;
constexpr Kind kDistributor = QNAddressRecordDialog::DistributorKind;

TEST_F(AddressBookTest, ListsBothKindsSortedIgnoringCase)
{
    auto page = ShowPage();
    EXPECT_EQ(Entries(*page, kAuthor), (QStringList{"Ann", "bob"}));
    EXPECT_EQ(Entries(*page, kDistributor), (QStringList{"Pictures Ltd"}));
}

// A new author with every field reaches the catalogue and the manager; a name is required.
TEST_F(AddressBookTest, AddStoresEveryFieldAndRequiresAName)
{
    auto page = ShowPage();
    const QString country = QString::fromStdString(
        XercesDataElementManager::Instance().Countries().at(5)->GetLabelText());
    Answers({{{{0, QStringLiteral("  ")}}, {}},  // refused: no name, the dialog stays open
             });
    page->OnAdd(kAuthor);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], QNSettingsTest::Label("UIDialogAddressNameMissing"));
    EXPECT_EQ(Entries(*page, kAuthor), (QStringList{"Ann", "bob"}));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNAuthor"), "2");

    Answers({{{{0, "Zoe Quill"}, {1, "Dr"}, {2, "zoe@example.org"}, {3, "https://example.org"}, {4, "+1 555"},
               {5, "1 Main St"}, {6, "Flat 2"}, {7, "12345"}, {8, "Springfield"}, {9, "IL"}},
              country}});
    page->OnAdd(kAuthor);
    EXPECT_EQ(Entries(*page, kAuthor), (QStringList{"Ann", "bob", "Zoe Quill"}));
    EXPECT_EQ(Sql("SELECT title, name, email, url, phone, street1, street2, postcode, city, state FROM QNAuthor "
                  "WHERE name = 'Zoe Quill'"),
              "Dr|Zoe Quill|zoe@example.org|https://example.org|+1 555|1 Main St|Flat 2|12345|Springfield|IL");
    EXPECT_EQ(Sql("SELECT countryLabel FROM QNAuthor WHERE name = 'Zoe Quill'"),
              std::to_string(XercesDataElementManager::Instance().Countries().at(5)->GetDBCode()));
    EXPECT_EQ(ImageManager::Instance().GetAuthors().size(), 3u);

    Answers({{{{0, "Agency"}, {1, "Dave"}, {2, "dave@example.org"}, {3, "555"}}, {}}});
    page->OnAdd(kDistributor);
    EXPECT_EQ(Sql("SELECT name, contactName, contactEmail, contactPhone FROM QNCompany WHERE name = 'Agency'"),
              "Agency|Dave|dave@example.org|555");
}

TEST_F(AddressBookTest, EditShowsTheValuesAndStoresTheChange)
{
    auto page = ShowPage();
    Select(*page, kAuthor, "Ann");
    Answers({{{{0, "Ann Example"}, {8, "Leeds"}}, {}}});
    page->OnEdit(kAuthor);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Ann");
    EXPECT_EQ(Entries(*page, kAuthor), (QStringList{"Ann Example", "bob"}));
    EXPECT_EQ(Sql("SELECT name, email, city FROM QNAuthor WHERE authorId = 1"), "Ann Example|ann@example.org|Leeds");
}

// Deleting a record that pictures use asks first, naming how many; No keeps it. One that no
// picture uses goes at once. The pictures stay, without the link.
TEST_F(AddressBookTest, DeleteAsksForOneThatPicturesUse)
{
    auto page = ShowPage();
    Image* picture = ImageManager::Instance().GetImageById(1);
    ASSERT_EQ(picture->GetAuthors().size(), 1u);
    Select(*page, kAuthor, "Ann");
    page->OnDelete(kAuthor);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("\"Ann\" is named on 2 pictures"), std::string::npos) << prompts[0];
    EXPECT_EQ(Entries(*page, kAuthor), (QStringList{"Ann", "bob"}));
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNAuthorImageLink"), "2");

    prompts.clear();
    Select(*page, kAuthor, "bob");
    page->OnDelete(kAuthor);
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(Entries(*page, kAuthor), (QStringList{"Ann"}));

    {
        QNPrompt::ScopedHandler yes([this](const QNPrompt::Request& r) {
            prompts.push_back(r.text.toStdString());
            return QMessageBox::Yes;
        });
        Select(*page, kAuthor, "Ann");
        page->OnDelete(kAuthor);
        Select(*page, kDistributor, "Pictures Ltd");
        page->OnDelete(kDistributor);
    }
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_TRUE(Entries(*page, kAuthor).isEmpty());
    EXPECT_TRUE(Entries(*page, kDistributor).isEmpty());
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNAuthor") + Sql("SELECT COUNT(*) FROM QNAuthorImageLink") +
                  Sql("SELECT COUNT(*) FROM QNCompanyImageLink"),
              "000");
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNImage"), "2");
    EXPECT_TRUE(picture->GetAuthors().empty());
    EXPECT_TRUE(picture->GetCompanies().empty());
}

// A record the catalogue refuses leaves the list and the manager as they were.
TEST_F(AddressBookTest, RefusedAddLeavesNothingBehind)
{
    auto page = ShowPage();
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON QNAuthor BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    Answers({{{{0, "Eve"}}, {}}});
    page->OnAdd(kAuthor);
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Entries(*page, kAuthor), (QStringList{"Ann", "bob"}));
    EXPECT_EQ(ImageManager::Instance().GetAuthors().size(), 2u);
}

} // namespace
