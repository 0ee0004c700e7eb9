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
#include "commands/QNWriteHold.h"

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

// A record the catalogue refuses is told, and the dialog comes again with what was typed: a
// second OK once the catalogue takes it stores it.
TEST_F(AddressBookTest, ARefusedRecordKeepsWhatWasTypedForTheNextTry)
{
    auto page = ShowPage();
    Sql("CREATE TRIGGER refuse BEFORE INSERT ON QNAuthor BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    std::vector<std::pair<QString, QString>> seen;
    int runs = 0;
    QNAddressBookSettingsPage::SetDialogRunner([&](QNAddressRecordDialog& dialog) {
        seen.emplace_back(dialog.Edit(0)->text(), dialog.Edit(2)->text());
        if (++runs == 1) {
            dialog.Edit(0)->setText(QStringLiteral("Eve"));
            dialog.Edit(2)->setText(QStringLiteral("eve@example.org"));
        } else {
            Sql("DROP TRIGGER refuse;");
        }
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    page->OnAdd(kAuthor);
    ASSERT_EQ(runs, 2);
    EXPECT_EQ(seen[1], (std::pair<QString, QString>("Eve", "eve@example.org")));
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Entries(*page, kAuthor), (QStringList{"Ann", "bob", "Eve"}));
    EXPECT_EQ(Sql("SELECT email FROM QNAuthor WHERE name = 'Eve'"), "eve@example.org");
    EXPECT_EQ(ImageManager::Instance().GetAuthors().size(), 3u);
}

// While the check after an unclean end holds writes, Add, Edit and Delete are off, and a
// request to add says so at once without a dialog in which typing would be lost.
TEST_F(AddressBookTest, WhileWritesAreHeldNothingThatWritesIsOffered)
{
    auto page = ShowPage();
    auto button = [&](int id) { return ControlId::Find<QPushButton>(page.get(), id); };
    Select(*page, kAuthor, "Ann");
    QNWriteHold::SetHeld(true);
    struct Release {
        ~Release() { QNWriteHold::SetHeld(false); }
    } release;
    for (int id : {QNAddressBookSettingsPage::AuthorAddId, QNAddressBookSettingsPage::AuthorEditId,
                   QNAddressBookSettingsPage::AuthorDeleteId, QNAddressBookSettingsPage::DistributorAddId})
        EXPECT_FALSE(button(id)->isEnabled()) << id;
    int runs = 0;
    QNAddressBookSettingsPage::SetDialogRunner([&](QNAddressRecordDialog&) {
        ++runs;
        return false;
    });
    EXPECT_EQ(QNAddressBookSettingsPage::AddRecord(kAuthor, page.get()), nullptr);
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("checked"), std::string::npos) << prompts[0];

    QNWriteHold::SetHeld(false);
    EXPECT_TRUE(button(QNAddressBookSettingsPage::AuthorAddId)->isEnabled());
    EXPECT_TRUE(button(QNAddressBookSettingsPage::AuthorEditId)->isEnabled());
}

TEST_F(AddressBookTest, EditAndDeleteNeedAChosenRow)
{
    auto page = ShowPage();
    auto button = [&](int id) { return ControlId::Find<QPushButton>(page.get(), id); };
    for (int id : {QNAddressBookSettingsPage::AuthorEditId, QNAddressBookSettingsPage::AuthorDeleteId,
                   QNAddressBookSettingsPage::DistributorEditId, QNAddressBookSettingsPage::DistributorDeleteId})
        EXPECT_FALSE(button(id)->isEnabled()) << id;
    EXPECT_TRUE(button(QNAddressBookSettingsPage::AuthorAddId)->isEnabled());
    Select(*page, kDistributor, "Pictures Ltd");
    EXPECT_TRUE(button(QNAddressBookSettingsPage::DistributorEditId)->isEnabled());
    EXPECT_TRUE(button(QNAddressBookSettingsPage::DistributorDeleteId)->isEnabled());
    EXPECT_FALSE(button(QNAddressBookSettingsPage::AuthorEditId)->isEnabled());
}

// A second distributor of a name (ignoring case and outer blanks) is refused with the dialog
// kept; two authors may share a name.
TEST_F(AddressBookTest, ADistributorNameIsTakenOnce)
{
    auto page = ShowPage();
    Answers({{{{0, " pictures LTD "}}, {}}});
    page->OnAdd(kDistributor);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("pictures LTD"), std::string::npos) << prompts[0];
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNCompany"), "1");

    // Renaming it to its own name in another case is no clash.
    prompts.clear();
    Select(*page, kDistributor, "Pictures Ltd");
    Answers({{{{0, "PICTURES LTD"}}, {}}});
    page->OnEdit(kDistributor);
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(Sql("SELECT name FROM QNCompany"), "PICTURES LTD");

    Answers({{{{0, "Ann"}}, {}}});
    page->OnAdd(kAuthor);
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNAuthor WHERE name = 'Ann'"), "2");
}

// A stored catalogue may hold two distributors of one name: each stays editable under its
// own name, and only a new clash is refused.
TEST_F(AddressBookTest, TwoDistributorsOfOneNameStayEditable)
{
    Sql("INSERT INTO QNCompany (companyId, name, contactName) VALUES (2, 'Pictures Ltd', 'Dan'),"
        " (3, 'Other Ltd', 'Eve');");
    auto page = ShowPage();
    // Each in turn: the one not edited yet still has its name as stored.
    for (int turn = 0; turn < 2; ++turn) {
        SCOPED_TRACE(turn);
        prompts.clear();
        shown.clear();
        const auto found = page->List(kDistributor)->findItems(QStringLiteral("Pictures Ltd"), Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_EQ(found.size(), 2 - turn);
        page->List(kDistributor)->setCurrentItem(found.front());
        Answers({{{{0, "pictures ltd"}}, {}}});
        page->OnEdit(kDistributor);
        EXPECT_TRUE(prompts.empty()) << prompts.front();
        EXPECT_EQ(shown.size(), 1u);
    }
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM QNCompany WHERE name = 'pictures ltd'"), "2");

    prompts.clear();
    Select(*page, kDistributor, "Other Ltd");
    Answers({{{{0, "Pictures Ltd"}}, {}}});
    page->OnEdit(kDistributor);
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Sql("SELECT name FROM QNCompany WHERE companyId = 3"), "Other Ltd");
}

// One picture is named in the singular; Enter keeps the record.
TEST_F(AddressBookTest, TheDeleteQuestionCountsRightAndDefaultsToKeeping)
{
    auto page = ShowPage();
    std::vector<QNPrompt::Request> asked;
    QNPrompt::ScopedHandler answer([&](const QNPrompt::Request& r) {
        asked.push_back(r);
        return r.defaultButton; // Enter
    });
    Select(*page, kDistributor, "Pictures Ltd");
    page->OnDelete(kDistributor);
    Select(*page, kAuthor, "Ann");
    page->OnDelete(kAuthor);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].text.toStdString().find("named on one picture."), std::string::npos) << asked[0].text.toStdString();
    EXPECT_NE(asked[1].text.toStdString().find("named on 2 pictures"), std::string::npos) << asked[1].text.toStdString();
    for (const QNPrompt::Request& r : asked)
        EXPECT_EQ(r.defaultButton, QMessageBox::No);
    EXPECT_EQ(Entries(*page, kDistributor), (QStringList{"Pictures Ltd"}));
    EXPECT_EQ(Entries(*page, kAuthor), (QStringList{"Ann", "bob"}));
}

} // namespace
