// Fields of an exported copy that the catalogue keeps in one text or not at all, read back by
// exiftool: a location's parts in their fields when its last part names a country in any
// language or it has three, whole where that is not sure; what the catalogue has no field for stays in a copy
// of the picture's own file; the IIM time keeps its zone, and a time without one gets none.

#include "export/DescriptionsFixture.h"

#include "model/definitions/CountryDefinition.h"
#include "model/definitions/EnumerationOption.h"
#include "model/records/ImageRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace QNExportTest;

namespace {

TEST_F(ExportDescriptions, ALocationIsSplitWhereItsLastPartNamesACountryInAnyLanguage)
{
    struct Case {
        const char* location;
        const char* creationCountry; // ISO code, or empty
        const char* sublocation;
        const char* city;
        const char* region;
        const char* country;
    } cases[] = {
        {"Barrio Santa Cruz, Sevilla, Andalucía, España", "", "Barrio Santa Cruz", "Sevilla", "Andalucía", "España"},
        {"Altstadt, München, Bayern, Deutschland", "", "Altstadt", "München", "Bayern", "Deutschland"},
        // Three parts are city, state and country.
        {"Wien, Wien, Österreich", "", "<none>", "Wien", "Wien", "Österreich"},
        {"Eiffel Tower, Paris, Île-de-France, france", "", "Eiffel Tower", "Paris", "Île-de-France", "france"},
        // The picture's creation country, also by its code.
        {"Tokyo, JP", "JP", "<none>", "Tokyo", "<none>", "JP"},
        {"Asakusa, Tokyo, JP", "", "<none>", "Asakusa", "Tokyo", "JP"},
        // Unsure: the text goes whole.
        {"Tokyo, JP", "", "Tokyo, JP", "<none>", "<none>", "<none>"},
        {"Barrio Santa Cruz, Sevilla", "", "Barrio Santa Cruz, Sevilla", "<none>", "<none>", "<none>"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        Image* image = Catalogued("place" + std::to_string(n++) + ".jpg");
        ASSERT_TRUE(image);
        if (*c.creationCountry) {
            CountryDefinition* country = XercesDataElementManager::Instance().CountryByIso(c.creationCountry);
            ASSERT_TRUE(country);
            image->GetRecord()->SetCreationCountryLabel(country);
        }
        Describe(image, {}, "Caption", {}, c.location);
        fs::remove_all(Out());
        fs::create_directories(Out());
        Export(image, true);
        const auto tags = ExifTool(Out(Id(image) + ".jpg"));
        EXPECT_EQ(Get(tags, "IPTC:Sub-location"), c.sublocation);
        EXPECT_EQ(Get(tags, "IPTC:City"), c.city);
        EXPECT_EQ(Get(tags, "IPTC:Province-State"), c.region);
        EXPECT_EQ(Get(tags, "IPTC:Country-PrimaryLocationName"), c.country);
        EXPECT_EQ(Get(tags, "XMP-iptcExt:LocationShownCountryName"), c.country);
        EXPECT_EQ(Get(tags, "XMP-iptcExt:LocationShownCity"), c.city);
    }
}

TEST_F(ExportDescriptions, ACopyOfTheOwnFileKeepsWhatTheCatalogueHasNoFieldForAndTheTimesZone)
{
    const std::string source = Picture("agency.jpg", 40, 30, "JPEG");
    RunExifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-XMP-photoshop:Source=Agency"),
                 QStringLiteral("-IPTC:Source=Agency"), QStringLiteral("-XMP-xmpRights:UsageTerms=Editorial use only"),
                 QStringLiteral("-XMP-xmpRights:UsageTerms-de=Nur redaktionell"),
                 QStringLiteral("-XMP-iptcExt:LocationCreatedCity=Sevilla"),
                 QStringLiteral("-XMP-iptcExt:LocationCreatedCountryCode=ES"), QStringLiteral("-IPTC:DateCreated=2021:07:04"),
                 QStringLiteral("-IPTC:TimeCreated=19:45:00+02:00"),
                 QStringLiteral("-XMP-photoshop:DateCreated=2021:07:04 19:45:00+02:00"), QStringLiteral("-XMP-dc:Creator=Ann")},
                source);
    ASSERT_EQ(Get(ExifTool(source), "IPTC:TimeCreated"), "19:45:00+02:00");
    Image* image = CatalogueFile(source);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->GetRecord()->GetCreationDateTime().GetHour(), 19);

    Export(image, true);
    const auto tags = ExifTool(Out(Id(image) + ".jpg"));
    EXPECT_EQ(Get(tags, "XMP-photoshop:Source"), "Agency");
    EXPECT_EQ(Get(tags, "IPTC:Source"), "Agency");
    EXPECT_EQ(Get(tags, "XMP-xmpRights:UsageTerms"), "Editorial use only");
    EXPECT_EQ(Get(tags, "XMP-xmpRights:UsageTerms-de"), "Nur redaktionell");
    EXPECT_EQ(Get(tags, "XMP-iptcExt:LocationCreatedCity"), "Sevilla");
    EXPECT_EQ(Get(tags, "XMP-iptcExt:LocationCreatedCountryCode"), "ES");
    EXPECT_EQ(Get(tags, "IPTC:TimeCreated"), "19:45:00+02:00");
    EXPECT_EQ(Get(tags, "XMP-dc:Creator"), "Ann");
    EXPECT_EQ(Get(tags, "ExifTool:Warning"), "<none>");

    // The licence text changed in the catalogue: its old translation goes.
    for (Limit* limit : image->GetLimits())
        if (limit->GetTypeLabel() && limit->GetTypeLabel()->GetDBCode() == 3) {
            Limit changed;
            changed.SetTypeLabel(limit->GetTypeLabel());
            changed.SetDescription("Any use");
            image->RemoveLimit(limit);
            image->AddLimit(changed);
            break;
        }
    image->Save();
    fs::remove_all(Out());
    fs::create_directories(Out());
    Export(image, true);
    const auto again = ExifTool(Out(Id(image) + ".jpg"));
    EXPECT_EQ(Get(again, "XMP-xmpRights:UsageTerms"), "Any use");
    EXPECT_EQ(Get(again, "XMP-xmpRights:UsageTerms-de"), "<none>");
}

// The zone of the machine that exports says nothing of where the picture was taken.
TEST_F(ExportDescriptions, ATimeWithoutAZoneOfItsOwnGoesOutWithoutOne)
{
    const char* before = std::getenv("TZ");
    const std::string saved = before ? before : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    const std::string source = Picture("local.jpg", 40, 30, "JPEG");
    RunExifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-XMP-photoshop:DateCreated=2021:07:04 19:45:00"),
                 QStringLiteral("-XMP-dc:Creator=Ann")},
                source);
    Image* image = CatalogueFile(source);
    ASSERT_TRUE(image);
    struct Case {
        int format;
        int widthLimit;
    } cases[] = {{0, -1}, {1, 20}}; // its own file, converted
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        fs::remove_all(Out());
        fs::create_directories(Out());
        Export(image, true, c.format, c.widthLimit);
        const auto tags = ExifTool(Out(Id(image) + ".jpg"));
        EXPECT_EQ(Get(tags, "IPTC:DateCreated"), "2021:07:04");
        EXPECT_EQ(Get(tags, "IPTC:TimeCreated"), "<none>");
        EXPECT_EQ(Get(tags, "XMP-photoshop:DateCreated"), "2021:07:04 19:45:00");
    }
    if (before)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
