// A described copy names the picture's place in the fields the picture's file had them in, and
// where only the catalogue's text is known, by its parts (three: city, state, country; a lone
// country; a lone city), alike in XMP's Location Shown, the photoshop fields and IIM. Its time
// of creation carries the picture's own zone (Exif offset, XMP or IIM), or none: never the zone
// of the machine that exports. Read back by exiftool.

#include "export/DescriptionsFixture.h"

#include "export/QNExportEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace QNExportTest;

namespace {

// The process runs in another zone than the pictures were taken in (New York: -04:00 in July).
class ExportPlacesAndZones : public ExportDescriptions {
protected:
    // In a POSIX TZ string the offset counts westwards, so EST5EDT is -05:00, and -04:00 in July.
    // No case below uses that offset, so a zone leaking in from the machine shows up as a wrong
    // value. tzset makes the C library take up the change.
    void SetUp() override
    {
        ExportDescriptions::SetUp();
        const char* zone = std::getenv("TZ");
        // The value is copied because a later setenv may invalidate the pointer that getenv
        // returned.
        m_zone = zone ? std::optional<std::string>(zone) : std::nullopt;
        ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
        ::tzset();
    }
    void TearDown() override
    {
        // A TZ that was unset is unset again, not set to an empty text: an empty TZ would mean
        // UTC, not the system's own zone, for the tests that follow in this process.
        if (m_zone)
            ::setenv("TZ", m_zone->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        ExportDescriptions::TearDown();
    }

    // The one file exported with descriptions in that format (0: the picture's own).
    std::string ExportedFile(Image* image, int format)
    {
        // The folder is emptied first, so the one file found afterwards is from this export. Its
        // extension depends on the format, so the name is read from the folder.
        fs::remove_all(Out());
        fs::create_directories(Out());
        Export(image, true, format);
        // An ASSERT cannot be used in a function that returns a value, and EXPECT goes on after a
        // failure; hence the check for an empty set before begin() is dereferenced.
        EXPECT_EQ(OutFiles().size(), 1u);
        return OutFiles().empty() ? std::string() : Out(*OutFiles().begin());
    }

    // The parts run from the narrowest to the widest. An empty text means that the field must be
    // absent from the copy, not present and empty.
    struct Place {
        const char* sublocation;
        const char* city;
        const char* state;
        const char* country;
    };

    // Holds each of the four parts against its IIM field, its plain XMP field and its Location
    // Shown field, so a part written to one and forgotten in another fails.
    static void ExpectPlace(const std::string& out, const Place& p)
    {
        const auto tags = ExifTool(out);
        auto either = [](const char* v) { return std::string(*v ? v : "<none>"); };
        EXPECT_EQ(Get(tags, "IPTC:Sub-location"), either(p.sublocation));
        EXPECT_EQ(Get(tags, "IPTC:City"), either(p.city));
        EXPECT_EQ(Get(tags, "IPTC:Province-State"), either(p.state));
        EXPECT_EQ(Get(tags, "IPTC:Country-PrimaryLocationName"), either(p.country));
        EXPECT_EQ(Get(tags, "XMP-iptcCore:Location"), either(p.sublocation));
        EXPECT_EQ(Get(tags, "XMP-photoshop:City"), either(p.city));
        EXPECT_EQ(Get(tags, "XMP-photoshop:State"), either(p.state));
        EXPECT_EQ(Get(tags, "XMP-photoshop:Country"), either(p.country));
        EXPECT_EQ(Get(tags, "XMP-iptcExt:LocationShownSublocation"), either(p.sublocation));
        EXPECT_EQ(Get(tags, "XMP-iptcExt:LocationShownCity"), either(p.city));
        EXPECT_EQ(Get(tags, "XMP-iptcExt:LocationShownProvinceState"), either(p.state));
        EXPECT_EQ(Get(tags, "XMP-iptcExt:LocationShownCountryName"), either(p.country));
    }

    // Empty when TZ was not set at all, which differs from TZ set to an empty text.
    std::optional<std::string> m_zone;
};

TEST_F(ExportPlacesAndZones, ACatalogueTextOfPlaceGoesOutByItsParts)
{
    // "Firenze, Toscana, Tuscany" ends in no country, yet its three parts are taken by position as
    // city, state and country. Two parts are split when the last names a country: "Firenze,
    // Italia" leaves the state empty, while "Duomo, Firenze" goes whole into the sublocation. A
    // lone word is a country if it names one, else a city.
    struct Case {
        const char* text;
        Place place;
    } cases[] = {
        {"Firenze, Toscana, Italia", {"", "Firenze", "Toscana", "Italia"}},
        {"Firenze, Toscana, Tuscany", {"", "Firenze", "Toscana", "Tuscany"}},
        {"Firenze, Italia", {"", "Firenze", "", "Italia"}},
        {"Italia", {"", "", "", "Italia"}},
        {"Firenze", {"", "Firenze", "", ""}},
        {"Duomo, Firenze, Toscana, Italia", {"Duomo", "Firenze", "Toscana", "Italia"}},
        {"Duomo, Firenze", {"Duomo, Firenze", "", "", ""}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Image* image = Catalogued("place" + std::to_string(n++) + ".jpg");
        ASSERT_TRUE(image);
        Describe(image, {}, "", {}, c.text);
        for (int format : {0, 2}) {
            SCOPED_TRACE(format);
            ExpectPlace(ExportedFile(image, format), c.place);
        }
    }
}

// The fields the file used must win over the rules for bare text. By its three parts "Duomo,
// Firenze, Italia" would give Duomo as the city and Firenze as the state, and a lone "Toscana"
// would become a city; here they stay sublocation, city and state.
TEST_F(ExportPlacesAndZones, APlaceOfThePicturesFileGoesOutInItsOwnFields)
{
    struct Case {
        const char* what;
        QStringList tags;
        Place place;
    } cases[] = {
        {"sublocation, city and country",
         {QStringLiteral("-XMP-iptcCore:Location=Duomo"), QStringLiteral("-XMP-photoshop:City=Firenze"),
          QStringLiteral("-XMP-photoshop:Country=Italia")},
         {"Duomo", "Firenze", "", "Italia"}},
        {"city, state and country in IIM",
         {QStringLiteral("-IPTC:City=Firenze"), QStringLiteral("-IPTC:Province-State=Toscana"),
          QStringLiteral("-IPTC:Country-PrimaryLocationName=Italia")},
         {"", "Firenze", "Toscana", "Italia"}},
        {"a state alone", {QStringLiteral("-XMP-photoshop:State=Toscana")}, {"", "", "Toscana", ""}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = Picture("own" + std::to_string(n++) + ".jpg", 64, 48, "JPEG");
        ChangeWithExifTool(source, c.tags);
        Image* image = CatalogueFile(source);
        ASSERT_TRUE(image);
        // The file's several fields have to arrive as one place, not as one place per field.
        ASSERT_EQ(image->GetLocationElements().size(), 1u);
        for (int format : {0, 1, 2}) {
            SCOPED_TRACE(format);
            ExpectPlace(ExportedFile(image, format), c.place);
        }
    }
}

// The moment is the same in the four cases; what differs is which tag, if any, holds the zone.
TEST_F(ExportPlacesAndZones, TheTimeCreatedCarriesThePicturesOwnZoneOrNone)
{
    struct Case {
        const char* what;
        QStringList tags;
        const char* zone; // empty: none
    } cases[] = {
        {"Exif offset", {QStringLiteral("-ExifIFD:OffsetTimeOriginal=+01:00")}, "+01:00"},
        {"XMP date", {QStringLiteral("-XMP-photoshop:DateCreated=2021:07:04 19:05:31+01:00")}, "+01:00"},
        {"IIM time", {QStringLiteral("-IPTC:DateCreated=2021:07:04"), QStringLiteral("-IPTC:TimeCreated=19:05:31+05:30")}, "+05:30"},
        {"none", {QStringLiteral("-IFD0:Make=Maker")}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = Picture("zone" + std::to_string(n++) + ".jpg", 64, 48, "JPEG");
        // DateTimeOriginal has no room for a zone, so the zone can come from the case's own tags
        // alone. The last case adds a make, which says nothing about time.
        ChangeWithExifTool(source, QStringList{QStringLiteral("-ExifIFD:DateTimeOriginal=2021:07:04 19:05:31")} + c.tags);
        Image* image = CatalogueFile(source);
        ASSERT_TRUE(image);
        Describe(image, {"Ann Author"}, "");
        for (int format : {0, 1, 2}) {
            SCOPED_TRACE(format);
            const auto tags = ExifTool(ExportedFile(image, format));
            // The clock time stays 19:05:31 and the zone is appended, not converted to. The whole
            // text is compared, so in the case without a zone an added -04:00 fails.
            EXPECT_EQ(Get(tags, "XMP-photoshop:DateCreated"), std::string("2021:07:04 19:05:31") + c.zone);
            // An IIM time includes an offset by its format, so without a known zone the field is
            // left out entirely, while the date below still goes out.
            if (*c.zone)
                EXPECT_EQ(Get(tags, "IPTC:TimeCreated"), std::string("19:05:31") + c.zone);
            else
                EXPECT_EQ(Get(tags, "IPTC:TimeCreated"), "<none>");
            EXPECT_EQ(Get(tags, "IPTC:DateCreated"), "2021:07:04");
        }
    }
}

} // namespace
