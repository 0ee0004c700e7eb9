// Round trips of files that exiftool made, imported and exported with descriptions, read back
// by exiftool: a described copy of the picture's own file keeps of Location Shown and Licensor
// what the catalogue has no field for (every entry after the first, the first one's codes and
// ids) and the artwork; a creator's or licensor's country named in any language comes in and
// goes out as the file named it; a character XMP cannot carry is mended where it enters and
// where it is written, with a word in the report, and every other description goes all the same.

#include "export/DescriptionsFixture.h"

#include "model/definitions/CountryDefinition.h"
#include "model/elements/OtherElement.h"
#include "model/records/Company.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace QNExportTest;

namespace {

class ExportWhatTheFileCarries : public ExportDescriptions {
protected:
    // exiftool's reading with structures whole (-struct), "group:tag" to its value.
    static QJsonObject Structures(const std::string& path)
    {
        const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(
            RunExifTool({QStringLiteral("-json"), QStringLiteral("-G1"), QStringLiteral("-a"), QStringLiteral("-struct")},
                        path)));
        return json.isArray() && !json.array().isEmpty() ? json.array().first().toObject() : QJsonObject();
    }

    static QJsonValue Parsed(const char* json)
    {
        return QJsonDocument::fromJson(QByteArray(json)).array();
    }

    static std::string Text(const QJsonValue& value)
    {
        return QJsonDocument(value.isArray() ? value.toArray() : QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
    }

    // The file imported; the run's notes into notes.
    Image* Import(const std::string& path, QStringList& notes)
    {
        QNImportEngine engine;
        EXPECT_TRUE(engine.ImportFile(QString::fromStdString(path))) << engine.LastFailure().toStdString();
        notes = engine.RunNotes();
        return tray->added.empty() ? nullptr : Manager().GetImageById(tray->added.back());
    }

    // The picture exported with descriptions in that format (0: its own), the sidecar where
    // the format cannot hold them.
    std::string ExportedFile(Image* image, int format, QStringList* notes = nullptr)
    {
        fs::remove_all(Out());
        fs::create_directories(Out());
        const auto engine = Export(image, true, format);
        if (notes)
            *notes = engine->Notes();
        const std::set<std::string> files = OutFiles();
        EXPECT_EQ(files.size(), format == 3 ? 2u : 1u);
        return files.empty() ? std::string() : Out(format == 3 ? *files.rbegin() : *files.begin());
    }

    static bool Says(const QStringList& notes, const std::string& words)
    {
        return notes.join("\n").toStdString().find(words) != std::string::npos;
    }
};

const char* const kShown = "[{\"Sublocation\":\"Gamla stan\",\"City\":\"Stockholm\",\"CountryName\":\"Sweden\","
                           "\"CountryCode\":\"SE\",\"WorldRegion\":\"Europe\"},"
                           "{\"City\":\"Praha\",\"CountryName\":\"Czechia\",\"CountryCode\":\"CZ\"},"
                           "{\"City\":\"Istanbul\",\"CountryCode\":\"TR\"}]";

TEST_F(ExportWhatTheFileCarries, LocationShownAndLicensorKeepWhatTheCatalogueHasNoFieldFor)
{
    const std::string source = Picture("places.jpg", 40, 30, "JPEG");
    ChangeWithExifTool(source,
                       {QStringLiteral("-XMP-iptcExt:LocationShown=[{Sublocation=Gamla stan,City=Stockholm,"
                                       "CountryName=Sweden,CountryCode=SE,WorldRegion=Europe},"
                                       "{City=Praha,CountryName=Czechia,CountryCode=CZ},{City=Istanbul,CountryCode=TR}]"),
                        QStringLiteral("-XMP-plus:Licensor=[{LicensorID=L-17,LicensorName=North Agency,LicensorCity=Oslo,"
                                       "LicensorTelephoneType1=work,LicensorTelephone1=+47 1234},"
                                       "{LicensorName=South Agency,LicensorCity=Roma}]"),
                        QStringLiteral("-XMP-iptcExt:ArtworkOrObject=[{AOTitle=Vasa,AOCreator=Hybertsson}]"),
                        QStringLiteral("-XMP-iptcExt:LocationCreated=[{City=Sevilla,CountryCode=ES},{City=Cádiz,CountryCode=ES}]"),
                        QStringLiteral("-XMP-dc:Creator=Ann Author"), QStringLiteral("-XMP-iptcCore:CreatorCity=Uppsala")});
    const QJsonObject own = Structures(source);
    ASSERT_EQ(Text(own["XMP-iptcExt:LocationShown"]), Text(Parsed(kShown)));
    QStringList notes;
    Image* image = Import(source, notes);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->GetLocationElements().size(), 1u);

    // As imported: the copy says what the file said.
    QStringList exportNotes;
    const QJsonObject copy = Structures(ExportedFile(image, 0, &exportNotes));
    EXPECT_TRUE(exportNotes.isEmpty()) << exportNotes.join("\n").toStdString();
    for (const char* tag : {"XMP-iptcExt:LocationShown", "XMP-plus:Licensor", "XMP-iptcExt:ArtworkOrObject",
                            "XMP-iptcExt:LocationCreated", "XMP-iptcCore:CreatorContactInfo", "XMP-dc:Creator"}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(Text(copy[tag]), Text(own[tag]));
    }

    // The copy imported again (the picture elsewhere): the place and the licensor as before.
    const std::string again = File("in/again.jpg").string();
    fs::copy_file(Out(Id(image) + ".jpg"), again);
    Image* copied = Import(again, notes);
    ASSERT_TRUE(copied);
    ASSERT_NE(copied, image);
    ASSERT_EQ(copied->GetLocationElements().size(), 1u);
    EXPECT_EQ(copied->GetLocationElements().front()->GetSeen(en), image->GetLocationElements().front()->GetSeen(en));
    ASSERT_EQ(copied->GetCompanies().size(), 1u);
    EXPECT_EQ(copied->GetCompanies().front(), image->GetCompanies().front());

    // The user changes the place: the first entry is the catalogue's; its code and region stay
    // while its country does; the entries after it stay as they were.
    struct Case {
        const char* place; // the catalogue's location, empty: removed
        const char* shown; // Location Shown of the copy
    } cases[] = {
        {"Södermalm, Stockholm, Stockholms län, Sweden",
         "[{\"Sublocation\":\"Södermalm\",\"City\":\"Stockholm\",\"ProvinceState\":\"Stockholms län\","
         "\"CountryName\":\"Sweden\",\"CountryCode\":\"SE\",\"WorldRegion\":\"Europe\"},{\"City\":\"Praha\",\"CountryName\":\"Czechia\",\"CountryCode\":\"CZ\"},"
         "{\"City\":\"Istanbul\",\"CountryCode\":\"TR\"}]"},
        {"Brno, Czechia",
         "[{\"City\":\"Brno\",\"CountryName\":\"Czechia\"},{\"City\":\"Praha\",\"CountryName\":\"Czechia\","
         "\"CountryCode\":\"CZ\"},{\"City\":\"Istanbul\",\"CountryCode\":\"TR\"}]"},
        {"", "[{\"City\":\"Praha\",\"CountryName\":\"Czechia\",\"CountryCode\":\"CZ\"},"
             "{\"City\":\"Istanbul\",\"CountryCode\":\"TR\"}]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        for (LocationElement* place : image->GetLocationElements())
            image->RemoveLocationElement(place);
        image->Save();
        if (*c.place)
            Describe(image, {}, "", {}, c.place);
        const QJsonObject changed = Structures(ExportedFile(image, 0));
        EXPECT_EQ(Text(changed["XMP-iptcExt:LocationShown"]), Text(Parsed(c.shown)));
        EXPECT_EQ(Text(changed["XMP-plus:Licensor"]), Text(own["XMP-plus:Licensor"]));
    }

    // Another licensor: the old one's id and phone type go with it, the second stays.
    Company* company = image->GetCompanies().front();
    image->RemoveCompany(company);
    Company other;
    other.SetName("West Agency");
    image->AddCompany(Manager().InsertCompany(other));
    image->Save();
    const QJsonObject licensed = Structures(ExportedFile(image, 0));
    EXPECT_EQ(Text(licensed["XMP-plus:Licensor"]),
              Text(Parsed("[{\"LicensorName\":\"West Agency\"},{\"LicensorName\":\"South Agency\",\"LicensorCity\":\"Roma\"}]")));
}

// Entries of which the catalogue holds nothing (a place shown by its code alone, a place of
// creation without its country) go as the file has them.
TEST_F(ExportWhatTheFileCarries, AnEntryTheCatalogueHoldsNothingOfStaysAsItIs)
{
    const std::string source = Picture("codes.jpg", 40, 30, "JPEG");
    ChangeWithExifTool(source, {QStringLiteral("-XMP-iptcExt:LocationShown=[{CountryCode=SE,WorldRegion=Europe}]"),
                                QStringLiteral("-XMP-iptcExt:LocationCreated=[{City=Sevilla}]"),
                                QStringLiteral("-XMP-dc:Creator=Ann Author")});
    const QJsonObject own = Structures(source);
    QStringList notes;
    Image* image = Import(source, notes);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->GetLocationElements().empty());
    const QJsonObject copy = Structures(ExportedFile(image, 0));
    for (const char* tag : {"XMP-iptcExt:LocationShown", "XMP-iptcExt:LocationCreated", "XMP-dc:Creator"}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(Text(copy[tag]), Text(own[tag]));
    }
}

TEST_F(ExportWhatTheFileCarries, ACountryNamedInAnyLanguageComesInAndGoesOutAsTheFileNamedIt)
{
    struct Case {
        const char* name;
        const char* iso; // null: no country of the catalogue
    } cases[] = {
        {"Czech Republic", "CZ"}, {"Česko", "CZ"}, {"Deutschland", "DE"}, {"United States of America", "US"},
        {"UK", "GB"}, {"Atlantis", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = Picture("country" + std::to_string(n) + ".jpg", 40 + n, 30, "JPEG");
        const QString name = QString::fromUtf8(c.name);
        const QString agency = QStringLiteral("Agency %1").arg(n++);
        ChangeWithExifTool(source, {QStringLiteral("-XMP-dc:Creator=Ann Author ") + agency,
                                    QStringLiteral("-XMP-iptcCore:CreatorCountry=") + name,
                                    QStringLiteral("-XMP-plus:Licensor=[{LicensorName=%1,LicensorCountry=%2}]").arg(agency, name)});
        QStringList notes;
        Image* image = Import(source, notes);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->GetAuthors().size(), 1u);
        ASSERT_EQ(image->GetCompanies().size(), 1u);
        const CountryDefinition* author = image->GetAuthors().front()->GetCountryLabel();
        const CountryDefinition* company = image->GetCompanies().front()->GetCountryLabel();
        if (!c.iso) {
            EXPECT_TRUE(!author || author->GetDBCode() == 0);
            EXPECT_TRUE(Says(notes, "the country \"Atlantis\" of the creator's address is not one of the catalogue"))
                << notes.join("\n").toStdString();
            EXPECT_TRUE(Says(notes, "the country \"Atlantis\" of the licensor's address is not one of the catalogue"));
            continue;
        }
        EXPECT_TRUE(notes.isEmpty()) << notes.join("\n").toStdString();
        ASSERT_TRUE(author);
        ASSERT_TRUE(company);
        EXPECT_EQ(author->GetISO(), c.iso);
        EXPECT_EQ(company->GetISO(), c.iso);
        for (int format : {0, 2}) { // the picture's own file, converted
            SCOPED_TRACE(format);
            const std::string out = ExportedFile(image, format);
            const auto tags = ExifTool(out);
            EXPECT_EQ(Get(tags, "XMP-iptcCore:CreatorCountry"), c.name);
            EXPECT_EQ(Get(tags, "XMP-plus:LicensorCountry"), c.name);
            EXPECT_EQ(Get(tags, "XMP-plus:LicensorName"), agency.toStdString());
        }
    }
}

TEST_F(ExportWhatTheFileCarries, ACharacterXmpCannotCarryIsMendedWhereItEntersAndEveryDescriptionGoes)
{
    const std::string source = Picture("office.jpg", 40, 30, "JPEG");
    ChangeWithExifTool(source, {QStringLiteral("-IPTC:By-line=Ann Author"), QStringLiteral("-IPTC:ObjectName=Harbour"),
                                QStringLiteral("-IPTC:Caption-Abstract=Line one\vLine two"),
                                QStringLiteral("-IPTC:Keywords=Key\x01word"), QStringLiteral("-IPTC:Keywords=Sea")});
    ASSERT_EQ(Get(ExifTool(source), "IPTC:Caption-Abstract"), "Line one\vLine two");
    QStringList notes;
    Image* image = Import(source, notes);
    ASSERT_TRUE(image);
    EXPECT_TRUE(Says(notes, "the caption \"Line one Line two\" held characters XMP cannot carry: U+000B became a line break"))
        << notes.join("\n").toStdString();
    EXPECT_TRUE(Says(notes, "the keyword \"Keyword\" held characters XMP cannot carry: U+0001 was dropped"))
        << notes.join("\n").toStdString();
    std::vector<std::string> keywords;
    for (const OtherElement* keyword : image->GetOtherElements())
        keywords.push_back(keyword->GetSeen(en));
    EXPECT_EQ(keywords, (std::vector<std::string>{"Keyword", "Sea"}));

    for (int format : {0, 2, 3}) { // the picture's own file, converted, a sidecar
        SCOPED_TRACE(format);
        QStringList exportNotes;
        const std::string out = ExportedFile(image, format, &exportNotes);
        EXPECT_TRUE(exportNotes.isEmpty()) << exportNotes.join("\n").toStdString();
        const auto tags = ExifTool(out);
        EXPECT_EQ(Get(tags, "XMP-dc:Creator"), "Ann Author");
        EXPECT_EQ(Get(tags, "XMP-dc:Title"), "Harbour");
        EXPECT_EQ(Get(tags, "XMP-dc:Description"), "Line one\nLine two");
        EXPECT_EQ(Get(tags, "XMP-dc:Subject"), "Keyword|Sea");
        if (format != 3) {
            EXPECT_EQ(Get(tags, "IPTC:Caption-Abstract"), "Line one\nLine two");
            EXPECT_EQ(Get(tags, "IPTC:Keywords"), "Keyword|Sea");
        }
    }
}

} // namespace
