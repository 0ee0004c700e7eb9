// Fields of an exported copy that the catalogue keeps in one text or not at all, read back by
// exiftool: a location's parts in their fields when its last part names a country in any
// language, whole where that is not sure.

#include "export/DescriptionsFixture.h"

#include "model/definitions/CountryDefinition.h"
#include "model/records/ImageRecord.h"

#include <gtest/gtest.h>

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
        {"Stephansdom, Wien, Österreich", "", "Stephansdom", "Wien", "<none>", "Österreich"},
        {"Eiffel Tower, Paris, Île-de-France, france", "", "Eiffel Tower", "Paris", "Île-de-France", "france"},
        // The picture's creation country, also by its code.
        {"Asakusa, Tokyo, JP", "JP", "Asakusa", "Tokyo", "<none>", "JP"},
        // Unsure: the text goes whole.
        {"Asakusa, Tokyo, JP", "", "Asakusa, Tokyo, JP", "<none>", "<none>", "<none>"},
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

} // namespace
