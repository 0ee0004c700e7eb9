// The recent countries: the order kept in the configuration file and what the country choice
// gets from them.

#include "MetadataFixture.h"

#include "model/definitions/CountryDefinition.h"
#include "metadata/RecentCountries.h"

#include <QComboBox>

namespace QNMetadataTest {
namespace {

// Runs the list of recent countries against the five configuration values RecentCountry1 to
// RecentCountry5. A test fills them with Store, calls RememberRecentCountry or
// InsertRecentCountries, and then compares either what Stored reads back or the items of a combo
// box. The values live in the one configuration instance that the helpers and the tested functions
// share, so a test sets all five before it relies on them.
class RecentCountriesTest : public MetadataFixture {
protected:
    void Store(const std::vector<std::string>& codes)
    {
        // The keys count from 1 and the vector from 0, so the caller must pass at least five
        // codes; an empty string marks a free place.
        for (int n = 1; n <= 5; ++n)
            XercesConfigurationFile::Instance().SetString("RecentCountry" + std::to_string(n),
                                                          codes[static_cast<size_t>(n - 1)]);
    }
    std::vector<std::string> Stored()
    {
        std::vector<std::string> codes;
        for (int n = 1; n <= 5; ++n)
            codes.push_back(XercesConfigurationFile::Instance().GetString("RecentCountry" + std::to_string(n)));
        return codes;
    }
    CountryDefinition* Country(const char* iso) { return XercesDataElementManager::Instance().CountryByIso(iso); }
};

TEST_F(RecentCountriesTest, ChosenCountryGoesFirst)
{
    using Codes = std::vector<std::string>;
    struct Case {
        Codes stored;
        const char* chosen;
        Codes expected;
    };
    // The first case also closes a gap: FR moves up from the second place, DE follows, and IT
    // rises from the fourth place to the third. In the second the list is full, so AT drops off
    // the end.
    const Case cases[] = {
        {{"DE", "FR", "", "IT", ""}, "FR", {"FR", "DE", "IT", "", ""}},
        {{"DE", "FR", "IT", "ES", "AT"}, "CH", {"CH", "DE", "FR", "IT", "ES"}},
        {{"DE", "FR", "", "", ""}, "DE", {"DE", "FR", "", "", ""}},
        {{"", "", "", "", ""}, "IT", {"IT", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        Store(c.stored);
        RememberRecentCountry(Country(c.chosen));
        EXPECT_EQ(Stored(), c.expected);
    }
}

TEST_F(RecentCountriesTest, NotSetCountryAndNullChangeNothing)
{
    // The gap in the second place matters: a call that merely tidied the list would store DE, FR
    // and be noticed.
    Store({"DE", "", "FR", "", ""});
    RememberRecentCountry(XercesDataElementManager::Instance().CountryByCode(0));
    RememberRecentCountry(nullptr);
    EXPECT_EQ(Stored(), (std::vector<std::string>{"DE", "", "FR", "", ""}));
}

TEST_F(RecentCountriesTest, OrderReachesTheConfigurationFile)
{
    Store({"DE", "FR", "", "", ""});
    RememberRecentCountry(Country("IT"));
    XercesConfigurationFile::Instance().Save();
    const std::string file = QNTest::ReadFile(File("QNConfiguration.xml"));
    const auto at = [&](const char* text) { return file.find(text); };
    ASSERT_NE(at("<RecentCountry1>IT</RecentCountry1>"), std::string::npos) << file;
    EXPECT_NE(at("<RecentCountry2>DE</RecentCountry2>"), std::string::npos);
    EXPECT_NE(at("<RecentCountry3>FR</RecentCountry3>"), std::string::npos);
    // An empty element may be written in either form; both mean the same in XML.
    EXPECT_TRUE(at("<RecentCountry4/>") != std::string::npos ||
                at("<RecentCountry4></RecentCountry4>") != std::string::npos);
}

TEST_F(RecentCountriesTest, ComboGetsTheListAndOneEmptyItem)
{
    QComboBox combo;
    combo.addItem(QStringLiteral("first"));
    combo.addItem(QStringLiteral("second"));
    Store({"", "", "", "", ""});
    InsertRecentCountries(&combo, 1, false);
    // With nothing remembered, not even the empty item is added.
    EXPECT_EQ(combo.count(), 2);

    // A code no country has any more stands for the fallback country.
    Store({"FR", "QQ", "", "", ""});
    InsertRecentCountries(&combo, 1, false);
    // Two items were there, two countries and one empty item come in from index 1 on, so "second"
    // moves from index 1 to 4.
    ASSERT_EQ(combo.count(), 5);
    EXPECT_EQ(combo.itemText(1), QString::fromStdString(Country("FR")->GetLabelText()));
    EXPECT_EQ(combo.itemText(2),
              QString::fromStdString(XercesDataElementManager::Instance().DefaultCountry()->GetLabelText()));
    EXPECT_EQ(combo.itemText(3), QString());
    EXPECT_EQ(combo.itemData(3).value<quintptr>(),
              reinterpret_cast<quintptr>(XercesDataElementManager::Instance().CountryByCode(0)));
    EXPECT_EQ(combo.itemText(4), QStringLiteral("second"));

    QComboBox bare;
    InsertRecentCountries(&bare, 0, true);
    ASSERT_EQ(bare.count(), 3);
    // The list still holds FR and QQ, so index 2 is the empty item; with true as the last argument
    // it carries 0 instead of a country's address.
    EXPECT_EQ(bare.itemData(2).value<quintptr>(), 0u);
}

} // namespace
} // namespace QNMetadataTest
