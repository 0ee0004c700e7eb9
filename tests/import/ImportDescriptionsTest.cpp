// The files' IPTC and XMP descriptions at import (author, distributor, elements in their
// languages, rights, dates, country, GPS), the conflicts between Exif, IIM and XMP, damaged and
// too long values, the setting that turns it off; and the round trip through an export into an
// empty catalogue.

#include "import/ImportDescriptionsFixture.h"
#include "import/ZipTestSupport.h"

#include "../imaging/LibraryFormatFiles.h"

#include "export/QNExportEngine.h"
#include "import/ImportMetadataMapper.h"
#include "import/QNImportEngine.h"
#include "model/records/Author.h"
#include "model/elements/CommentElement.h"
#include "model/records/Company.h"
#include "model/definitions/CountryDefinition.h"
#include "model/elements/EventElement.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/records/Limit.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace QNImportTest;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps every byte as it is, which the comparisons of whole pictures and the patches
// at fixed offsets depend on. A file that cannot be opened gives an empty string, not an error.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream makes no directories, so the folder must already
// exist, and a failed write is not reported here; it shows only in what the test checks
// afterwards.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One JPEG segment after the start of the file.
void InsertSegment(const std::string& path, unsigned char marker, const std::string& payload)
{
    // The whole file is read, changed in memory and written back, so the insertion moves all later
    // bytes along.
    std::string bytes = ReadBytes(path);
    // A JPEG segment's length counts its own two bytes but not the marker before it. It is stored
    // high byte first: a payload of 100 bytes gives 102, written as 00 66. With only two bytes for
    // the length, the payload must not exceed 65533 bytes.
    const std::size_t length = payload.size() + 2;
    std::string segment = {'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                           static_cast<char>(length & 0xFF)};
    // Offset 2 lies just behind the two-byte start marker FF D8, so the new segment comes before
    // all the others. The path must therefore name a JPEG file.
    bytes.insert(2, segment + payload);
    WriteBytes(path, bytes);
}

// Builds one Photoshop image resource: signature, two-byte id, name, four-byte size, data. Several
// results can simply be joined, as the digest test does, because each is padded to an even length.
std::string Resource(std::uint16_t id, const std::string& data)
{
    std::string r = "8BIM";
    r += static_cast<char>(id >> 8);
    r += static_cast<char>(id & 0xFF);
    // The name is a length byte followed by its text. A length of zero would take one byte, and
    // the second zero keeps the block even.
    r += std::string(2, '\0'); // empty name, padded
    const std::uint32_t size = static_cast<std::uint32_t>(data.size());
    // The size goes out high byte first: 300 bytes become 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        r += static_cast<char>((size >> shift) & 0xFF);
    r += data;
    // The padding byte is not counted in the size: 5 bytes of data are announced as 5 but take up
    // 6. Without it a resource that follows would start one byte too early.
    if (data.size() % 2)
        r += '\0';
    return r;
}

// The IIM datasets encoded by exiv2.
std::string IimBytes(const Pairs& datasets)
{
    // Datasets are added in the order of the list, and a key may occur more than once, as keywords
    // do.
    Exiv2::IptcData iptc;
    for (const auto& d : datasets) {
        Exiv2::StringValue value(d.second);
        iptc.add(Exiv2::IptcKey(d.first), &value);
    }
    const Exiv2::DataBuf buffer = Exiv2::IptcParser::encode(iptc);
    // The length is passed along because the encoded block is binary and may hold zero bytes. The
    // string is a copy, so it outlives the buffer that exiv2 frees at the end of this function.
    return std::string(reinterpret_cast<const char*>(buffer.pData_), static_cast<std::size_t>(buffer.size_));
}

// exiftool, the other writer of the fixtures: runs it with the arguments (an argument list, no
// shell). Empty when it wrote the file, else what it said.
std::string Exiftool(QStringList arguments)
{
    // Prepending turns the order round, so the command line begins with -q -q -m
    // -overwrite_original and the caller's arguments follow. The last of these replaces the file
    // without leaving a backup copy beside it; the doubled -q silences warnings as well as
    // messages.
    arguments.prepend(QStringLiteral("-overwrite_original"));
    arguments.prepend(QStringLiteral("-m")); // a value cut to its IIM length is only a warning
    arguments.prepend(QStringLiteral("-q"));
    arguments.prepend(QStringLiteral("-q"));
    QProcess process;
    process.start(QStringLiteral("exiftool"), arguments);
    // This is also false when the program could not be started, so a missing exiftool gives the
    // same message as one that takes longer than a minute.
    if (!process.waitForFinished(60000))
        return "exiftool did not finish";
    // The exit status is looked at first because the exit code means nothing after a crash.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return "exiftool failed: " + process.readAllStandardError().toStdString();
    return std::string();
}

bool HaveExiftool()
{
    // Searches the PATH; an empty result means that no such program was found there.
    return !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty();
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: only
// inside the test's own body does it end the test. It belongs before any step that runs exiftool.
#define SKIP_WITHOUT_EXIFTOOL()                                                                     \
    if (!HaveExiftool())                                                                            \
    GTEST_SKIP() << "exiftool is not installed (Debian's libimage-exiftool-perl)"

// exiftool's own reading of a file's tags as the Metadata Working Group says (its MWG module):
// one line per tag, lists joined by ", ".
std::vector<std::string> ExiftoolMwg(const std::string& path, const QStringList& tags)
{
    // With -s3 only the values are printed, without tag names, and with -f a tag that is absent
    // still gets a line of its own. The lines therefore stay in the order of the tags asked for
    // and can be compared by position.
    QStringList arguments = {QStringLiteral("-use"), QStringLiteral("MWG"), QStringLiteral("-s3"),
                             QStringLiteral("-f")};
    for (const QString& tag : tags)
        arguments << QStringLiteral("-MWG:") + tag;
    arguments << QString::fromStdString(path);
    QProcess process;
    process.start(QStringLiteral("exiftool"), arguments);
    // The result is not checked: if exiftool cannot start, the list stays empty and the caller's
    // comparison fails.
    process.waitForFinished(60000);
    std::vector<std::string> lines;
    // The output ends with a line break, so splitting leaves an empty last piece, which is
    // dropped.
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    return lines;
}

// Reads the bytes as UTF-8, which lets arguments with umlauts and file paths reach exiftool
// unchanged.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

TEST_F(ImportDescriptions, EveryFieldOfTheTableLandsInItsPlaceInItsLanguages)
{
    const std::string path = Picture("harbour.jpg", 64, 48, "JPEG");
    WriteEveryField(path);
    Image* image = Import(path);
    ASSERT_TRUE(image);
    // Described gives one string per kind of description. Each entry ends with "|", an author's or
    // company's fields are parted by ";", and texts begin with their language. A key that is
    // missing reads as an empty string through operator[].
    std::map<std::string, std::string> d = Described(image);
    EXPECT_EQ(d["author"], "Anna Lind;Staff photographer;1 Harbour Road;Building B;Hamburg;HH;20095;DE;+49 40 1234;"
                           "anna@example.org;https://anna.example.org|");
    EXPECT_EQ(d["distributor"], "North Agency Licensing;licence@north.example.org;+49 40 999;"
                                "https://north.example.org;Bremen;DE|");
    // The headline first, then the description; "x-default" is the first language.
    EXPECT_EQ(d["comment"], "en:Harbour morning|de:Schiffe im Hafen|en:Ships in the harbour|");
    EXPECT_EQ(d["other"], "en:ship|en:harbour|");
    EXPECT_EQ(d["person"], "en:Ole Berg|en:Mia Berg|");
    // The separate parts of the place are joined by commas into one text; the first Hamburg is the
    // city, the second the state.
    EXPECT_EQ(d["location"], "en:Landungsbrücken, Hamburg, Hamburg, Germany|");
    EXPECT_EQ(d["event"], "de:Hafengeburtstag|en:Harbour birthday|");
    EXPECT_EQ(d["limit"], "1:(c) 2021 Anna Lind|3:Editorial use only|");
    EXPECT_EQ(d["created"], "2021-5-8 6:30:15|");
    EXPECT_EQ(d["country"], "DE|");
    const ImageRecord* record = image->GetRecord();
    EXPECT_NEAR(record->GetLatitude(), 53.545, 1e-6);
    EXPECT_NEAR(record->GetLongitude(), -9.97, 1e-6); // east is negative in the catalogue
    EXPECT_EQ(record->GetCamera(), "XMP camera");
    // Nothing in the complete set of fields is too long, unknown or damaged, so the report must
    // stay empty.
    EXPECT_TRUE(engine.RunNotes().isEmpty()) << engine.RunNotes().join("\n").toStdString();
}

TEST_F(ImportDescriptions, ExifKeepsItsOwnValuesAndAnAuthorOfTheSameNameIsLinkedNotMadeAgain)
{
    // Two pictures, not one twice (that would be a duplicate at import).
    const std::string first = Picture("one.jpg", 32, 24, "JPEG");
    const std::string second = Picture("two.jpg", 36, 24, "JPEG");
    for (const std::string& path : {first, second}) {
        // Exif and XMP disagree on both the date and the camera. Only the credit and the creator
        // have no Exif counterpart here, so they must come from the XMP.
        SetFileExif(path, {{"Exif.Photo.DateTimeOriginal", "2020:01:02 03:04:05"}, {"Exif.Image.Model", "Exif camera"}});
        SetXmp(path, {{"Xmp.photoshop.DateCreated", "2021-05-08"}, {"Xmp.tiff.Model", "XMP camera"},
                      {"Xmp.photoshop.Credit", "North Agency"}},
               {{"Xmp.dc.creator", {"Anna Lind"}}});
    }
    // Each import reads the catalogue afresh: earlier pictures are known by their ids only.
    Image* a = Import(first);
    ASSERT_TRUE(a);
    // The id is kept as a plain number because the pointer must not be relied on after the next
    // import.
    const long firstId = a->GetImageId();
    Image* b = Import(second);
    ASSERT_TRUE(b);
    EXPECT_EQ(Described(b)["created"], "2020-1-2 3:4:5|");
    EXPECT_EQ(b->GetRecord()->GetCamera(), "Exif camera");
    // Two pictures name the same author and the same agency, yet each exists once in the
    // catalogue: the second import has to find the stored record by its name.
    EXPECT_EQ(Manager().GetAuthors().size(), 1u);
    EXPECT_EQ(Manager().GetCompanies().size(), 1u);
    ASSERT_EQ(b->GetAuthors().size(), 1u);
    EXPECT_EQ(Described(b)["distributor"], "North Agency;;;;;NotSet|"); // the credit line without a licensor
    const long secondAuthor = b->GetAuthors().front()->GetAuthorId();
    // The first picture is loaded again to prove that its link survived the second import and
    // points to the same author id, not merely to an author of the same name.
    Image* reloaded = Reloaded(firstId);
    ASSERT_TRUE(reloaded);
    ASSERT_EQ(reloaded->GetAuthors().size(), 1u);
    EXPECT_EQ(reloaded->GetAuthors().front()->GetAuthorId(), secondAuthor);
}

TEST_F(ImportDescriptions, IimTextsAreReadByTheirCodedCharacterSet)
{
    // The same caption in two encodings: é is the single byte E9 in Latin-1 and the pair C3 A9 in
    // UTF-8. Both must arrive as the same text.
    const struct {
        const char* name;
        bool utf8;
        std::string caption; // the bytes in the file
    } cases[] = {
        {"latin1.jpg", false, "Caf\xE9 am M\xFChlenteich"},
        {"utf8.jpg", true, "Caf\xC3\xA9 am M\xC3\xBChlenteich"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Picture(c.name, 32, 24, "JPEG");
        // The first keyword is written in UTF-8 in both cases, whatever the block declares, so in
        // the Latin-1 case it contradicts its own block.
        SetIim(path, {{"Iptc.Application2.Caption", c.caption}, {"Iptc.Application2.Byline", c.utf8 ? "J\xC3\xB6rg" : "J\xF6rg"},
                      {"Iptc.Application2.Keywords", "M\xC3\xBChle"}, {"Iptc.Application2.Keywords", "See"},
                      {"Iptc.Application2.CountryCode", "AUT"}},
               c.utf8);
        Image* image = Import(path);
        ASSERT_TRUE(image);
        std::map<std::string, std::string> d = Described(image);
        EXPECT_EQ(d["comment"], "en:Café am Mühlenteich|");
        EXPECT_EQ(image->GetAuthors().front()->GetName(), "Jörg");
        // A UTF-8 keyword in a Latin-1 block is read as Latin-1 as the block says.
        EXPECT_EQ(d["other"], c.utf8 ? "en:Mühle|en:See|" : "en:MÃ\u00BChle|en:See|");
        // The catalogue keeps two-letter codes, so AUT has to be translated and not cut.
        EXPECT_EQ(d["country"], "AT|"); // the three-letter code of IIM
    }
}

TEST_F(ImportDescriptions, TheIptcDigestDecidesBetweenIimAndXmp)
{
    // Each row pairs a state of the digest with an IIM caption. XMP wins when the digest is absent
    // or matches; IIM wins only when the digest differs and its text really says something else.
    const struct {
        const char* name;
        const char* digest; // none, the IIM's own, another
        std::string iimCaption;
        std::string expected;
    } cases[] = {
        {"nodigest.jpg", "none", "Old caption", "de:Neue Bildunterschrift|en:New caption|"},
        {"insync.jpg", "match", "Old caption", "de:Neue Bildunterschrift|en:New caption|"},
        {"changed.jpg", "other", "Old caption", "en:Old caption|"},
        // Changed, but to what the XMP says: the XMP's languages stay.
        {"same.jpg", "other", "New caption", "de:Neue Bildunterschrift|en:New caption|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Picture(c.name, 32, 24, "JPEG");
        // The XMP holds two languages and the IIM only one text. A result with the German line
        // shows that the XMP was taken, a result without it that the IIM was.
        SetXmp(path, {{"Xmp.dc.description", "lang=x-default New caption"},
                      {"Xmp.dc.description", "lang=de Neue Bildunterschrift"}});
        const std::string iim = IimBytes({{"Iptc.Application2.Caption", c.iimCaption}});
        // Resource 0x0404 carries the IIM block and 0x0425 the digest of exactly these bytes. The
        // block is encoded once and used for both, since a second encoding that differed in a
        // single byte would break the match.
        std::string resources = Resource(0x0404, iim);
        const std::string digest(c.digest);
        // The digest is stored as its 16 raw bytes, not as hexadecimal text. The other branch also
        // writes 16 bytes, so it is a well-formed digest that merely does not match; "none" writes
        // no digest resource at all.
        if (digest == "match")
            resources += Resource(0x0425, QCryptographicHash::hash(QByteArray(iim.data(), iim.size()),
                                                                   QCryptographicHash::Md5)
                                              .toStdString());
        else if (digest == "other")
            resources += Resource(0x0425, std::string(16, '\x11'));
        // The text has 13 characters; the length of 14 takes in the terminating zero, which
        // belongs to the header that introduces the resources in this segment.
        InsertSegment(path, 0xED, std::string("Photoshop 3.0", 14) + resources);
        Image* image = Import(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(Described(image)["comment"], c.expected);
    }
}

TEST_F(ImportDescriptions, TooLongValuesAreCutAtACharacterAndNamedInTheReport)
{
    const std::string path = Picture("long.jpg", 32, 24, "JPEG");
    std::string description;
    // "Grüße " takes 8 bytes in UTF-8 but only 6 characters, so 750 rounds give exactly 6000
    // bytes. The two-byte letters make it possible for a cut by bytes to fall inside a character.
    while (description.size() < 6000)
        description += "Grüße ";
    // Ten characters more than the 50 kept, and plain ASCII, so the expected result is simply 50
    // times the letter.
    const std::string person(60, 'p');
    SetXmp(path, {{"Xmp.dc.description", "lang=x-default " + description}},
           {{"Xmp.iptcExt.PersonInImage", {person}}, {"Xmp.dc.creator", {"Anna Lind"}}});
    Image* image = Import(path);
    ASSERT_TRUE(image);
    const std::string comment = image->GetCommentElements().front()->GetCommentText(en);
    EXPECT_LE(comment.size(), ImportMetadataMapper::TextBytes);
    // A UTF-8 character has at most four bytes, so stepping back to its start gives up three at
    // most. A shorter result would mean that more was thrown away than needed.
    EXPECT_GE(comment.size(), ImportMetadataMapper::TextBytes - 3);
    EXPECT_EQ(comment, description.substr(0, comment.size())); // whole characters only
    // QString replaces damaged UTF-8 by a substitute character, so half a character at the end
    // would not come back as the same bytes.
    EXPECT_EQ(QString::fromStdString(comment).toStdString(), comment);
    EXPECT_EQ(image->GetPersonElements().front()->GetName(en), std::string(50, 'p'));
    EXPECT_TRUE(NoteSays("long.jpg: the description was cut to"));
    EXPECT_TRUE(NoteSays("the person shown was cut to 50 characters"));
    // The text has 2 characters in 3 bytes. The limit of 5 is not reached, but the limit of 2
    // bytes falls in the middle of é, so the whole é goes.
    EXPECT_EQ(ImportMetadataMapper::Cut("aé", 5, 2), "a"); // never half a character
}

TEST_F(ImportDescriptions, AnXmpPacketThatIsNotWellFormedIsLeftOutAndTheRestImported)
{
    const std::string path = Picture("broken.jpg", 32, 24, "JPEG");
    SetFileExif(path, {{"Exif.Image.Model", "Exif camera"}});
    SetIim(path, {{"Iptc.Application2.Caption", "From IIM"}}, true);
    // The header has 28 characters, and the length of 29 includes the zero that ends it. The
    // packet itself leaves one element open, so an XML parser must refuse it, while the Exif and
    // IIM data written before are intact.
    InsertSegment(path, 0xE1,
                  std::string("http://ns.adobe.com/xap/1.0/", 29) +
                      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><unclosed></x:xmpmeta>");
    Image* image = Import(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetRecord()->GetCamera(), "Exif camera");
    EXPECT_EQ(Described(image)["comment"], "en:From IIM|");
    // The note names the picture, so the user can tell which file of a run it concerns.
    EXPECT_TRUE(NoteSays("broken.jpg: its XMP packet is not well-formed")) << engine.RunNotes().join("\n").toStdString();
}

TEST_F(ImportDescriptions, LanguagesAndCountriesTheCatalogueLacksAreNotedNotStored)
{
    const std::string path = Picture("languages.jpg", 32, 24, "JPEG");
    // Three kinds of language in one property: the default, a region of a known language, and a
    // code the catalogue does not have. The country code is likewise an unknown one.
    SetXmp(path, {{"Xmp.dc.description", "lang=x-default Default"}, {"Xmp.dc.description", "lang=en-GB British"},
                  {"Xmp.dc.description", "lang=qq Unknown"}, {"Xmp.iptc.CountryCode", "QQ"}});
    Image* image = Import(path);
    ASSERT_TRUE(image);
    // A region of a language is the language; its own text wins over the default.
    EXPECT_EQ(Described(image)["comment"], "en:British|");
    EXPECT_EQ(Described(image)["country"], "NotSet|");
    EXPECT_TRUE(NoteSays("the description in the language \"qq\" was left out"));
    EXPECT_TRUE(NoteSays("the country code \"QQ\""));
}

TEST_F(ImportDescriptions, TheSettingTurnsItAllOff)
{
    // Has to be set before the import, which is when the file's descriptions are read.
    Configuration().SetBool("ImportFileMetadata", false);
    const std::string path = Picture("off.jpg", 32, 24, "JPEG");
    WriteEveryField(path);
    Image* image = Import(path);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->GetAuthors().empty());
    EXPECT_TRUE(image->GetCompanies().empty());
    EXPECT_TRUE(image->GetAllElements().empty());
    EXPECT_TRUE(image->GetLimits().empty());
    // The camera is checked too, since WriteEveryField also puts a camera name into the XMP: the
    // setting must hold back technical values as well as texts.
    EXPECT_EQ(image->GetRecord()->GetCamera(), "");
    // No author was created in the catalogue either, which an empty list on the picture alone
    // would not show.
    EXPECT_TRUE(Manager().GetAuthors().empty());
}

// ---- The round trip

TEST_F(ImportDescriptions, ImportExportAndImportIntoAnEmptyCatalogueKeepsTheDescriptions)
{
    struct Export {
        const char* file;
        int format;            // 0 keeps the picture's own
        const char* exported;  // the exported file imported again
        const char* sidecar;   // a sidecar that must be there, or null
    };
    // The same picture goes out in four formats. The expected names show what the numbers select:
    // 4 gives a .tif, 2 a .png and 3 a .bmp, the last with its descriptions in a sidecar.
    const Export exports[] = {
        {"trip.jpg", 0, "trip.jpg", nullptr},
        {"trip.jpg", 4, "trip.tif", nullptr},
        {"trip.jpg", 2, "trip.png", nullptr},
        {"trip.jpg", 3, "trip.bmp", "trip.bmp.xmp"},
    };
    const std::string path = Picture("trip.jpg", 64, 48, "JPEG");
    // A tag the descriptions do not touch, used below to see whether the copy in the picture's own
    // format keeps its Exif data.
    SetFileExif(path, {{"Exif.Image.Make", "Trip maker"}});
    WriteEveryField(path);
    Image* original = Import(path);
    ASSERT_TRUE(original);
    // A copy of the texts, not a view of the record, so it can still be compared after the
    // catalogue has been emptied.
    const std::map<std::string, std::string> before = Described(original);
    const std::string repositoryFile = original->GetFilePath();
    // The stored picture is remembered byte by byte, so that any writing into it during an export
    // is noticed.
    const std::string repositoryBytes = ReadBytes(repositoryFile);

    for (const Export& e : exports) {
        SCOPED_TRACE(e.exported);
        const fs::path out = File("out");
        // Each round starts with an empty folder, so an existence check cannot be met by a file
        // from the round before.
        fs::remove_all(out);
        fs::create_directories(out);
        Image* image = Manager().GetImageById(original->GetImageId());
        QNExportEngine exporter({image});
        exporter.SetTargetFolder(out.string());
        exporter.SetNamingScheme(QNExportEngine::ByPriorName);
        exporter.SetWithDescriptions(true);
        // For 0 no format is set at all, which leaves the engine to keep the picture's own.
        if (e.format)
            exporter.SetFormatOption(Format(e.format));
        ASSERT_TRUE(exporter.RunExport()) << exporter.LastFailure().toStdString();
        EXPECT_TRUE(exporter.Notes().isEmpty()) << exporter.Notes().join("\n").toStdString();
        // From the second round on this also requires that the import at the end of the loop
        // stored the same bytes under the same path again.
        EXPECT_EQ(ReadBytes(repositoryFile), repositoryBytes); // the repository's picture is untouched
        const std::string exported = (out / e.exported).string();
        ASSERT_TRUE(fs::exists(exported));
        if (e.sidecar) {
            ASSERT_TRUE(fs::exists(out / e.sidecar));
            // readMetadata has to come before any access to the data, since opening alone loads
            // none.
            Exiv2::Image::AutoPtr sidecar = Exiv2::ImageFactory::open((out / e.sidecar).string());
            sidecar->readMetadata();
            EXPECT_EQ(sidecar->xmpData()["Xmp.photoshop.Headline"].toString(), "Harbour morning");
        }
        if (e.format == 0) { // the copy's own Exif, and the IIM datasets for older readers, in UTF-8
            EXPECT_EQ(FileExif(exported, "Exif.Image.Make"), "Trip maker");
            Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(exported);
            // A dataset that is missing reads as an empty string here, so each comparison below
            // also proves that the dataset exists. The country code comes back as DEU although the
            // catalogue holds DE: IIM uses the three-letter form.
            file->readMetadata();
            // The location's parts in their own datasets.
            EXPECT_EQ(file->iptcData()["Iptc.Application2.SubLocation"].toString(), "Landungsbrücken");
            EXPECT_EQ(file->iptcData()["Iptc.Application2.City"].toString(), "Hamburg");
            EXPECT_EQ(file->iptcData()["Iptc.Application2.ProvinceState"].toString(), "Hamburg");
            EXPECT_EQ(file->iptcData()["Iptc.Application2.CountryName"].toString(), "Germany");
            EXPECT_EQ(file->iptcData()["Iptc.Application2.CountryCode"].toString(), "DEU");
        }

        // An empty catalogue and repository take the exported file.
        EmptyCatalogue();
        Image* again = Import(exported);
        ASSERT_TRUE(again);
        // The complete maps are compared, so an entry that is lost, added or moved to another kind
        // fails as well.
        EXPECT_EQ(Described(again), before);

        // Back to the first catalogue for the next export.
        EmptyCatalogue();
        // The picture gets a new record in the new catalogue, so the pointer has to be taken again
        // before the next round asks for its id.
        original = Import(path);
        ASSERT_TRUE(original);
    }
}

TEST_F(ImportDescriptions, ASidecarNeverReplacesAFileAndWhatCannotBeWrittenStopsNoExport)
{
    const std::string path = Picture("side.jpg", 32, 24, "JPEG");
    WriteEveryField(path);
    Image* image = Import(path);
    ASSERT_TRUE(image);
    const fs::path out = File("out");
    fs::create_directories(out);
    // This takes the very name the export would give its sidecar. The user's file must win, and
    // the picture must still be exported.
    WriteBytes((out / "side.bmp.xmp").string(), "the user's own file");
    QNExportEngine exporter({image});
    exporter.SetTargetFolder(out.string());
    exporter.SetNamingScheme(QNExportEngine::ByPriorName);
    exporter.SetWithDescriptions(true);
    exporter.SetFormatOption(Format(3)); // BMP holds no XMP
    // A sidecar that cannot be written ends up as a note and does not make the run fail.
    ASSERT_TRUE(exporter.RunExport()) << exporter.LastFailure().toStdString();
    EXPECT_TRUE(fs::exists(out / "side.bmp"));
    EXPECT_EQ(ReadBytes((out / "side.bmp.xmp").string()), "the user's own file");
    // An assertion, because front() on an empty list would be undefined.
    ASSERT_EQ(exporter.Notes().size(), 1);
    EXPECT_NE(exporter.Notes().front().toStdString().find("side.bmp: the catalogue's descriptions could not be written"),
              std::string::npos)
        << exporter.Notes().front().toStdString();
    // rfind with position 0 matches only at the start of the name, so npos means that the name
    // does not begin with ".side". Temporary files beginning with a dot and the picture's name
    // would be caught here.
    for (const auto& entry : fs::directory_iterator(out))
        EXPECT_EQ(entry.path().filename().string().rfind(".side", 0), std::string::npos) << entry.path(); // no leftovers
}

TEST_F(ImportDescriptions, AnExportedCopyNamesUtf8ForEveryIimTextItKeeps)
{
    const std::string path = Picture("latin.jpg", 32, 24, "JPEG");
    // The literal is split because \x takes every hexadecimal digit that follows, and the c of
    // "ck" is one. In "\xFChst" the h ends the escape by itself. The block declares no character
    // set and is read as Latin-1.
    SetIim(path, {{"Iptc.Application2.SpecialInstructions", "Fr\xFChst\xFC" "ck"}, {"Iptc.Application2.Caption", "Caf\xE9"}}, false);
    Image* image = Import(path);
    ASSERT_TRUE(image);
    const fs::path out = File("out");
    fs::create_directories(out);
    QNExportEngine exporter({image});
    exporter.SetTargetFolder(out.string());
    exporter.SetNamingScheme(QNExportEngine::ByPriorName);
    exporter.SetWithDescriptions(true);
    ASSERT_TRUE(exporter.RunExport()) << exporter.LastFailure().toStdString();
    Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open((out / "latin.jpg").string());
    file->readMetadata();
    // The escape sequence ESC % G declares UTF-8. It holds for the whole block, so every text in
    // it must be converted along with it; one left in Latin-1 would then be read wrongly.
    EXPECT_EQ(file->iptcData()["Iptc.Envelope.CharacterSet"].toString(), "\x1b%G");
    // Both texts were single-byte Latin-1 in the source, so equality with the UTF-8 literals
    // proves the conversion.
    EXPECT_EQ(file->iptcData()["Iptc.Application2.SpecialInstructions"].toString(), "Frühstück");
    EXPECT_EQ(file->iptcData()["Iptc.Application2.Caption"].toString(), "Café");
}

TEST_F(ImportDescriptions, TheSidecarOfAPictureInAnArchiveOfItsOwnTravelsInTheArchive)
{
    const std::string path = Picture("zipped.jpg", 32, 24, "JPEG");
    WriteEveryField(path);
    Image* image = Import(path);
    ASSERT_TRUE(image);
    const fs::path out = File("out");
    fs::create_directories(out);
    QNExportEngine exporter({image});
    exporter.SetTargetFolder(out.string());
    exporter.SetNamingScheme(QNExportEngine::ByPriorName);
    exporter.SetWithDescriptions(true);
    exporter.SetFormatOption(Format(3));
    exporter.SetPackaging(QNExportEngine::ArchivePerPicture);
    ASSERT_TRUE(exporter.RunExport()) << exporter.LastFailure().toStdString();
    // A set, because a directory is listed in no particular order. Comparing the whole set also
    // shows that neither the picture nor its sidecar was left lying beside the archive.
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(out))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"zipped.bmp.zip"}));
    // Here the order counts: the picture comes first, its sidecar second, with names that carry no
    // folder.
    EXPECT_EQ(EntryNames((out / "zipped.bmp.zip").string()), (std::vector<std::string>{"zipped.bmp", "zipped.bmp.xmp"}));
}

TEST_F(ImportDescriptions, OlderPlacesFillWhatTheIptcExtensionAndCoreLack)
{
    const std::string path = Picture("legacy.jpg", 32, 24, "JPEG");
    // No creator, description or rights are given in XMP or IIM, so these three can come only from
    // Exif.
    SetFileExif(path, {{"Exif.Image.Artist", "Exif Artist"},
                       {"Exif.Image.ImageDescription", "Exif description"},
                       {"Exif.Image.Copyright", "(c) Exif"}});
    // The place is spread over older properties, with the state missing here. The altitude is a
    // fraction, 125/2 = 62.5, and the reference 1 means below sea level, so -62.5 is expected. The
    // date has only a year and a month, and the country code stands in the place of creation, not
    // the place shown.
    SetXmp(path, {{"Xmp.iptc.Location", "Old town"},
                  {"Xmp.photoshop.City", "Lübeck"},
                  {"Xmp.photoshop.Country", "Germany"},
                  {"Xmp.xmp.CreateDate", "2019-03"},
                  {"Xmp.xmp.CreatorTool", "Some editor"},
                  {"Xmp.exif.GPSAltitude", "125/2"},
                  {"Xmp.exif.GPSAltitudeRef", "1"},
                  {"Xmp.exif.GPSImgDirection", "270"},
                  {"Xmp.iptcExt.LocationCreated[1]/iptcExt:CountryCode", "FR"}});
    // The state is found in IIM alone and still has to land between the city and the country taken
    // from the XMP.
    SetIim(path, {{"Iptc.Application2.ProvinceState", "Schleswig-Holstein"}}, true);
    Image* image = Import(path);
    ASSERT_TRUE(image);
    std::map<std::string, std::string> d = Described(image);
    EXPECT_EQ(image->GetAuthors().front()->GetName(), "Exif Artist");
    EXPECT_EQ(d["comment"], "en:Exif description|");
    EXPECT_EQ(d["limit"], "1:(c) Exif|");
    EXPECT_EQ(d["location"], "en:Old town, Lübeck, Schleswig-Holstein, Germany|");
    EXPECT_EQ(d["country"], "FR|"); // where it was made, not what it shows
    // A missing day must stay unknown and not become the first of March.
    const DateTime& created = image->GetRecord()->GetCreationDateTime();
    EXPECT_EQ(created.GetYear(), 2019);
    EXPECT_EQ(created.GetMonth(), 3);
    EXPECT_EQ(created.GetDay(), DateTime::Unknown);
    EXPECT_EQ(image->GetRecord()->GetProgram(), "Some editor");
    EXPECT_DOUBLE_EQ(image->GetRecord()->GetAltitude(), -62.5);
    EXPECT_DOUBLE_EQ(image->GetRecord()->GetDirection(), 270);
}

// ---- Files written by another writer: exiftool

TEST_F(ImportDescriptions, TheStandardsNamesWrittenByExiftoolAreReadInEveryFormat)
{
    SKIP_WITHOUT_EXIFTOOL();
    struct Case {
        const char* name;
        const char* qtFormat; // null: made by heif-enc
    };
    // The first four are encoded by Qt; the last needs an outside encoder and may therefore drop
    // out.
    const Case cases[] = {
        {"paris.jpg", "JPEG"}, {"paris.tif", "TIFF"},   {"paris.png", "PNG"},
        {"paris.webp", "WEBP"}, {"paris.heic", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path;
        if (c.qtFormat) {
            // The position in the table is added to the width, giving 40, 41, 42 and 43. No two
            // pictures are then alike, which matters because a duplicate is not imported a second
            // time.
            path = Picture(c.name, 40 + static_cast<int>(&c - cases), 30, c.qtFormat);
        } else {
            path = File(std::string("in/") + c.name).string();
            std::string why;
            // GTEST_SKIP would leave the whole test, so a missing encoder is only printed and the
            // loop goes on; the formats already checked keep their results.
            if (!QNLibraryFormatFiles::Encode(Pattern(48, 32), "heif-enc", path, why)) {
                std::cout << "[ SKIPPED  ] " << c.name << ": " << why << "\n";
                continue;
            }
        }
        // Location Shown and Created as structures, a title, two creators: the names exiftool
        // binds (Iptc4xmpExt:, not exiv2's own prefix).
        ASSERT_EQ(Exiftool({"-XMP-iptcExt:LocationShownSublocation=Louvre", "-XMP-iptcExt:LocationShownCity=Paris",
                            Q("-XMP-iptcExt:LocationShownProvinceState=Île-de-France"),
                            "-XMP-iptcExt:LocationShownCountryName=France",
                            "-XMP-iptcExt:LocationCreatedCountryCode=FR", "-XMP-dc:Title=Morning light",
                            "-XMP-dc:Creator=Anna Lind", "-XMP-dc:Creator=Bob Berg",
                            "-XMP-dc:Description=The pyramid at dawn", Q(path)}),
                  "");
        Image* image = Import(path);
        ASSERT_TRUE(image);
        std::map<std::string, std::string> d = Described(image);
        EXPECT_EQ(d["location"], "en:Louvre, Paris, Île-de-France, France|");
        EXPECT_EQ(d["country"], "FR|");
        // The title first, then the description.
        EXPECT_EQ(d["comment"], "en:Morning light|en:The pyramid at dawn|");
        std::vector<std::string> authors;
        for (const Author* a : image->GetAuthors())
            authors.push_back(a->GetName());
        // Sorted so that the comparison does not depend on the order in which the authors are
        // listed.
        std::sort(authors.begin(), authors.end());
        EXPECT_EQ(authors, (std::vector<std::string>{"Anna Lind", "Bob Berg"}));
    }
}

TEST_F(ImportDescriptions, StructureFieldsAreMatchedByTheirNamespaceWhateverTheirPrefix)
{
    // A packet that binds the standard's namespaces to prefixes of its own, in a sidecar
    // beside a picture exiftool wrote nothing into; and the same read back by exiftool.
    SKIP_WITHOUT_EXIFTOOL();
    const std::string path = Picture("prefixes.bmp", 32, 24, "BMP");
    // The sidecar has the picture's base name with the extension .xmp and lies in the same folder,
    // which is how the import finds it.
    const std::string sidecar = File("in/prefixes.xmp").string();
    // The prefixes e, c and d replace the customary ones, while the namespaces behind them are the
    // standard's. Code that compares the prefixes as text would find none of these fields.
    WriteBytes(sidecar,
               "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
               "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
               "<rdf:Description rdf:about='' xmlns:e='http://iptc.org/std/Iptc4xmpExt/2008-02-29/'"
               " xmlns:c='http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/' xmlns:d='http://purl.org/dc/elements/1.1/'>"
               "<e:LocationShown><rdf:Bag><rdf:li rdf:parseType='Resource'><e:City>Rome</e:City>"
               "<e:CountryName>Italy</e:CountryName></rdf:li></rdf:Bag></e:LocationShown>"
               "<e:LocationCreated><rdf:Bag><rdf:li rdf:parseType='Resource'><e:CountryCode>IT</e:CountryCode>"
               "</rdf:li></rdf:Bag></e:LocationCreated>"
               "<c:CreatorContactInfo rdf:parseType='Resource'><c:CiAdrCity>Milan</c:CiAdrCity></c:CreatorContactInfo>"
               "<d:creator><rdf:Seq><rdf:li>Anna Lind</rdf:li></rdf:Seq></d:creator>"
               "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end='w'?>");
    // exiftool reads the packet first. If this holds and a check below fails, the fault lies in
    // the import and not in the packet.
    ASSERT_EQ(ExiftoolMwg(sidecar, {"City", "Country"}), (std::vector<std::string>{"Rome", "Italy"}));
    Image* image = Import(path);
    ASSERT_TRUE(image);
    std::map<std::string, std::string> d = Described(image);
    // Parts that are absent leave no empty places between the commas.
    EXPECT_EQ(d["location"], "en:Rome, Italy|");
    EXPECT_EQ(d["country"], "IT|");
    ASSERT_EQ(image->GetAuthors().size(), 1u);
    // The address is a property of its own in the packet, apart from the creator; it has to be
    // joined to the one author.
    EXPECT_EQ(image->GetAuthors().front()->GetCity(), "Milan");
}

TEST_F(ImportDescriptions, TheDigestOfExiftoolsIimIsCheckedInJpegAndTiff)
{
    SKIP_WITHOUT_EXIFTOOL();
    const struct {
        const char* name;
        const char* format;
        const char* digest; // "new": exiftool's digest of the IIM it wrote; else one that does not match
        const char* expected;
    } cases[] = {
        // In step: XMP wins over the older IIM caption.
        {"sync.jpg", "JPEG", "new", "en:New caption|"},
        {"sync.tif", "TIFF", "new", "en:New caption|"},
        // The IIM was changed after the XMP: it wins.
        {"changed.jpg", "JPEG", "00112233445566778899aabbccddeeff", "en:Old caption|"},
        {"changed.tif", "TIFF", "00112233445566778899aabbccddeeff", "en:Old caption|"},
    };
    // Raised before each picture, so the widths are 31, 32 and so on and no two pictures are
    // duplicates.
    int size = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Picture(c.name, ++size, 24, c.format);
        // Both captions are written in one call, so they differ only in their text. In JPEG and
        // TIFF the digest is stored in different surroundings, and exiftool takes care of both.
        ASSERT_EQ(Exiftool({"-IPTC:Caption-Abstract=Old caption", "-XMP-dc:Description=New caption",
                            QStringLiteral("-IPTCDigest=") + c.digest, Q(path)}),
                  "");
        Image* image = Import(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(Described(image)["comment"], c.expected);
    }
}

TEST_F(ImportDescriptions, AnIimValueThatIsOnlyTheXmpTextCutToItsLengthNeverWins)
{
    SKIP_WITHOUT_EXIFTOOL();
    std::string caption;
    // One round adds 18 characters in 20 bytes, so 105 rounds and the ending give 1897 characters
    // in 2107 bytes. In Latin-1 that fits into the 2000 bytes of the IIM caption; in UTF-8 it does
    // not, and the end is lost.
    while (caption.size() < 2100)
        caption += "Über den Dächern, ";
    caption += "am Ende";
    const std::string byline = "Anna Lindqvist-Bergström von Hohenstein"; // 40 characters, past 2:80's 32 bytes
    const struct {
        const char* name;
        bool utf8;       // exiftool writes the IIM in UTF-8 (else in Latin-1)
        std::string iimCaption;
        std::string expectedCaption;
    } cases[] = {
        // exiftool cuts the IIM texts to their lengths (in UTF-8 perhaps inside a character).
        {"cutlatin.jpg", false, caption, caption},
        {"cututf8.jpg", true, caption, caption},
        // A shorter text that is not at the dataset's length is an edit of its own.
        {"edited.jpg", true, "Über den Dächern", "Über den Dächern"},
    };
    int size = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Picture(c.name, ++size, 24, "JPEG");
        // With a digest that does not match, the IIM would normally win. Only by recognising a
        // value as the cut form of the XMP text does the import keep the full one.
        QStringList arguments = {Q("-XMP-dc:Description=" + caption), Q("-IPTC:Caption-Abstract=" + c.iimCaption),
                                 Q("-XMP-dc:Creator=" + byline), Q("-IPTC:By-line=" + byline),
                                 // the digest says the IIM was changed after the XMP
                                 "-IPTCDigest=00112233445566778899aabbccddeeff"};
        // Without this argument exiftool writes the IIM texts in Latin-1, so the cut falls at a
        // different character.
        if (c.utf8)
            arguments << "-IPTC:CodedCharacterSet=UTF8";
        arguments << Q(path);
        ASSERT_EQ(Exiftool(arguments), "");
        Image* image = Import(path);
        ASSERT_TRUE(image);
        ASSERT_FALSE(image->GetCommentElements().empty());
        // In the edited case the IIM text is also the beginning of the XMP text, yet it must win:
        // being a prefix is not enough, the value must have been cut at the dataset's length.
        const std::string read = image->GetCommentElements().front()->GetCommentText(en);
        // Compared by hand so that a failure prints two sizes and not two texts of some 2000
        // bytes.
        EXPECT_TRUE(read == c.expectedCaption)
            << read.size() << " bytes read, " << c.expectedCaption.size() << " expected";
        ASSERT_EQ(image->GetAuthors().size(), 1u);
        // The name has to be whole in all cases. Cut to 32 bytes it would end in "von Hoh" in
        // Latin-1 and in "von Ho" in UTF-8, where the ö takes two bytes.
        EXPECT_EQ(image->GetAuthors().front()->GetName(), byline);
    }
}

// The texts cameras write into ImageDescription on every picture become no comment, and let
// a real description from the XMP through; a description that only names a camera stays.
TEST_F(ImportDescriptions, CameraDefaultTextsInImageDescriptionBecomeNoComment)
{
    SKIP_WITHOUT_EXIFTOOL();
    // The rows show where the line is drawn. Capitals, padding and doubled spaces make no
    // difference to a camera's text, but a sentence that merely contains the words "digital
    // camera" is kept. An empty expectation means no comment at all.
    const struct {
        const char* name;
        const char* exif;
        const char* xmp;  // dc:description, or null
        const char* comment;
    } cases[] = {
        {"olympus.jpg", "OLYMPUS DIGITAL CAMERA         ", nullptr, ""},
        {"konica.jpg", "KONICA MINOLTA DIGITAL CAMERA", nullptr, ""},
        {"digimax.jpg", "<Digimax i50 MP3, Samsung #1 MP3>", nullptr, ""},
        {"sony.jpg", "SONY DSC", nullptr, ""},
        {"sanyo.jpg", "SANYO DIGITAL CAMERA", nullptr, ""},
        {"pentax.jpg", "  PENTAX   DIGITAL CAMERA ", nullptr, ""},
        {"two.jpg", "A new digital camera", nullptr, "en:A new digital camera|"},
        {"lower.jpg", "olympus digital camera", nullptr, ""},
        {"withxmp.jpg", "OLYMPUS DIGITAL CAMERA", "Harbour at dusk", "en:Harbour at dusk|"},
        {"real.jpg", "An Olympus digital camera on the table", nullptr, "en:An Olympus digital camera on the table|"},
    };
    int size = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Picture(c.name, ++size, 24, "JPEG");
        QStringList arguments = {QStringLiteral("-EXIF:ImageDescription=") + c.exif};
        // The argument is left out when there is no text, since an empty value would tell exiftool
        // to delete the tag instead.
        if (c.xmp)
            arguments << QStringLiteral("-XMP-dc:Description=") + c.xmp;
        arguments << Q(path);
        ASSERT_EQ(Exiftool(arguments), "");
        Image* image = Import(path);
        ASSERT_TRUE(image);
        // In the row with an XMP text, dropping the camera's text must not end the search: the
        // next source has to be asked.
        EXPECT_EQ(Described(image)["comment"], c.comment);
    }
}

TEST_F(ImportDescriptions, NonBlankExifBeatsXmpAndIimAsExiftoolsMwgReadingSays)
{
    SKIP_WITHOUT_EXIFTOOL();
    // The Exif artist field holds several names in one string, parted by a semicolon. The authors
    // are listed in sorted order, as they are compared after sorting.
    const struct {
        const char* name;
        const char* artist;
        const char* description;
        const char* copyright;
        std::vector<std::string> authors;
        const char* comment;
        const char* limit;
    } cases[] = {
        // As exiftool's own MWG test picture: the XMP and IIM values are the wrong ones.
        {"mwg.jpg", "Exif Artist; Second Artist", "Exif description", "(c) Exif",
         {"Exif Artist", "Second Artist"}, "en:Exif description|", "1:(c) Exif|"},
        // Blank Exif texts say nothing.
        {"blank.jpg", "   ", " ", "  ", {"WRONG1of2-XMP-Creator", "WRONG2of2-XMP-Creator"},
         "en:WRONG-XMP-Description|", "1:WRONG-XMP-Rights|"},
    };
    int size = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Picture(c.name, ++size, 24, "JPEG");
        // The digest matches, so the IIM never outranks the XMP here; with blank Exif texts the
        // XMP values are the ones expected.
        ASSERT_EQ(Exiftool({QStringLiteral("-EXIF:Artist=") + c.artist,
                            QStringLiteral("-EXIF:ImageDescription=") + c.description,
                            QStringLiteral("-EXIF:Copyright=") + c.copyright, "-XMP-dc:Creator=WRONG1of2-XMP-Creator",
                            "-XMP-dc:Creator=WRONG2of2-XMP-Creator", "-XMP-dc:Description=WRONG-XMP-Description",
                            "-XMP-dc:Rights=WRONG-XMP-Rights", "-IPTC:By-line=WRONG-IPTC-By-line",
                            "-IPTC:Caption-Abstract=WRONG-IPTC-Caption", "-IPTC:CopyrightNotice=WRONG-IPTC-Copyright",
                            "-IPTCDigest=new", Q(path)}),
                  "");
        Image* image = Import(path);
        ASSERT_TRUE(image);
        std::vector<std::string> authors;
        for (const Author* a : image->GetAuthors())
            authors.push_back(a->GetName());
        std::sort(authors.begin(), authors.end());
        EXPECT_EQ(authors, c.authors);
        std::map<std::string, std::string> d = Described(image);
        EXPECT_EQ(d["comment"], c.comment);
        EXPECT_EQ(d["limit"], c.limit);
        // exiftool's MWG reading of the same file says the same.
        std::string creators;
        // Builds the form in which exiftool prints a list: "Exif Artist" and "Second Artist"
        // become "Exif Artist, Second Artist".
        for (const std::string& a : c.authors)
            creators += (creators.empty() ? "" : ", ") + a;
        const std::string comment = c.comment;
        const std::string limit = c.limit;
        // The language or number in front and the "|" at the end are taken off. "en:Exif
        // description|" has 20 characters, so 16 are taken from position 3; "1:(c) Exif|" has 11,
        // so 8 from position 2.
        EXPECT_EQ(ExiftoolMwg(path, {"Creator", "Description", "Copyright"}),
                  (std::vector<std::string>{creators, comment.substr(3, comment.size() - 4),
                                            limit.substr(2, limit.size() - 3)}));
    }
}

TEST_F(ImportDescriptions, LanguageAlternativesWithoutADefaultKeepTheirOwnLanguages)
{
    SKIP_WITHOUT_EXIFTOOL();
    // French has to be active before the import, otherwise its texts would have no language to go
    // to.
    XercesDataElementManager::Instance().LanguageByLocale("fr")->SetActive(true);
    // Titles and descriptions are separate comments even in the same language, so the second row
    // expects two German entries.
    const struct {
        const char* name;
        QStringList tags;
        const char* comment;
    } cases[] = {
        {"deutsch.jpg", {"-XMP-dc:Description-de=Schiffe im Hafen", "-XMP-dc:Description-fr=Bateaux au port"},
         "de:Schiffe im Hafen|fr:Bateaux au port|"},
        {"titel.jpg", {"-XMP-dc:Title-de=Hafen", "-XMP-dc:Description-de=Schiffe im Hafen"},
         "de:Hafen|de:Schiffe im Hafen|"},
        // A default that is the German text again is German, not English too.
        {"copy.jpg",
         {"-XMP-dc:Description-x-default=Schiffe im Hafen", "-XMP-dc:Description-de=Schiffe im Hafen",
          "-XMP-dc:Description-fr=Bateaux au port"},
         "de:Schiffe im Hafen|fr:Bateaux au port|"},
        // A default of its own goes into the first language.
        {"own.jpg", {"-XMP-dc:Description-x-default=Ships", "-XMP-dc:Description-de=Schiffe"}, "de:Schiffe|en:Ships|"},
    };
    int size = 30;
    long id = 0; // the first picture's
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Picture(c.name, ++size, 24, "JPEG");
        // The row is constant, so the path is appended to a copy of its list.
        ASSERT_EQ(Exiftool(QStringList(c.tags) << Q(path)), "");
        Image* image = Import(path);
        ASSERT_TRUE(image);
        EXPECT_EQ(Described(image)["comment"], c.comment);
        // Ids of stored pictures are not 0, so 0 stands for "none yet" and only the first picture
        // sets it.
        if (id == 0)
            id = image->GetImageId();
    }

    // Exported and imported into an empty catalogue, the German and French texts stay theirs.
    Image* image = Reloaded(id);
    ASSERT_TRUE(image);
    const std::string before = Described(image)["comment"];
    const fs::path out = File("out");
    fs::create_directories(out);
    // The descriptions setting is not touched, so the languages must survive with the exporter's
    // default.
    QNExportEngine exporter({image});
    exporter.SetTargetFolder(out.string());
    exporter.SetNamingScheme(QNExportEngine::ByPriorName);
    ASSERT_TRUE(exporter.RunExport()) << exporter.LastFailure().toStdString();
    EmptyCatalogue();
    // The catalogue is a new one after being emptied, so French is activated again before the
    // import.
    XercesDataElementManager::Instance().LanguageByLocale("fr")->SetActive(true);
    Image* again = Import((out / "deutsch.jpg").string());
    ASSERT_TRUE(again);
    EXPECT_EQ(Described(again)["comment"], before);
}

TEST_F(ImportDescriptions, ASidecarIsReadWhenThePictureHasNoXmpOfItsOwn)
{
    SKIP_WITHOUT_EXIFTOOL();
    // The rows cover a format without XMP, one that could hold it but does not, one with a creator
    // of its own, which wins over the sidecar, and a sidecar that cannot be parsed.
    const struct {
        const char* picture;
        const char* format;
        const char* ownCreator; // XMP the picture holds itself, or null
        const char* sidecar;    // the sidecar's contents when not exiftool's, or null
        const char* author;     // the author imported, or null
        const char* note;       // what the report says, or null
    } cases[] = {
        {"scan.bmp", "BMP", nullptr, nullptr, "Sidecar Author", nullptr},
        {"scan.jpg", "JPEG", nullptr, nullptr, "Sidecar Author", nullptr},
        {"own.jpg", "JPEG", "Own Author", nullptr, "Own Author", nullptr},
        {"broken.png", "PNG", nullptr, "<x:xmpmeta><rdf:RDF><unclosed></x:xmpmeta>", nullptr,
         "its sidecar broken.xmp is not well-formed XMP"},
    };
    int size = 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const std::string path = Picture(c.picture, ++size, 24, c.format);
        // Only the last extension is exchanged, so scan.bmp and scan.jpg both lead to scan.xmp.
        const std::string sidecar = (fs::path(path).replace_extension(".xmp")).string();
        if (c.ownCreator) {
            ASSERT_EQ(Exiftool({QStringLiteral("-XMP-dc:Creator=") + c.ownCreator, Q(path)}), "");
        }
        if (c.sidecar) {
            WriteBytes(sidecar, c.sidecar);
        } else { // exiftool makes a new XMP file of the name
            ASSERT_EQ(Exiftool({"-XMP-dc:Creator=Sidecar Author", "-XMP-dc:Description=From the sidecar", Q(sidecar)}),
                      "");
        }
        Image* image = Import(path);
        ASSERT_TRUE(image);
        if (c.author) {
            ASSERT_EQ(image->GetAuthors().size(), 1u);
            EXPECT_EQ(image->GetAuthors().front()->GetName(), c.author);
        } else {
            // A broken sidecar costs the descriptions but not the picture, which the assertion
            // above has already shown to be imported.
            EXPECT_TRUE(image->GetAuthors().empty());
        }
        if (c.note) {
            EXPECT_TRUE(NoteSays(c.note)) << engine.RunNotes().join("\n").toStdString();
        }
        // Two rows share one sidecar name. Left in place, the file of one would still be there for
        // the next, and exiftool would change it instead of making a new one.
        fs::remove(sidecar);
    }
}

TEST_F(ImportDescriptions, ADamagedIimBlockKeepsTheDatasetsBeforeTheDamageAndIsNamed)
{
    SKIP_WITHOUT_EXIFTOOL();
    int size = 30;
    for (const char* format : {"JPEG", "TIFF"}) {
        SCOPED_TRACE(format);
        const std::string path = Picture(std::string("damaged.") + (format == std::string("JPEG") ? "jpg" : "tif"),
                                         ++size, 24, format);
        // The caption is the dataset to be damaged. The author and the keywords stand before it in
        // the block, so they can still be read.
        ASSERT_EQ(Exiftool({"-IPTC:By-line=Anna Lind", "-IPTC:Keywords=harbour", "-IPTC:Keywords=ship",
                            "-IPTC:Caption-Abstract=The last dataset", Q(path)}),
                  "");
        // The caption's dataset (2:120) claims more bytes than the block has.
        std::string bytes = ReadBytes(path);
        // The three bytes are the marker 1C, record 2 and dataset 120, which is 78 in hexadecimal.
        const std::string caption = std::string("\x1C\x02\x78", 3);
        // The length 00 10 is 16, the size of "The last dataset". Both pieces are given an
        // explicit size, as the zero byte would otherwise end the string at once. Searching for
        // header, length and text together avoids a chance match elsewhere in the picture.
        const std::size_t at = bytes.find(caption + std::string("\x00\x10", 2) + "The last dataset");
        ASSERT_NE(at, std::string::npos);
        // The two length bytes follow the three of the header. They now claim 7F00, that is 32512
        // bytes, far more than remain. The top bit stays clear, since setting it would announce
        // the extended form of length instead.
        bytes[at + 3] = '\x7F';
        bytes[at + 4] = '\x00';
        WriteBytes(path, bytes);
        Image* image = Import(path);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->GetAuthors().size(), 1u);
        EXPECT_EQ(image->GetAuthors().front()->GetName(), "Anna Lind");
        std::map<std::string, std::string> d = Described(image);
        EXPECT_EQ(d["other"], "en:harbour|en:ship|");
        // The damaged caption is left out entirely and not imported with whatever bytes follow it.
        EXPECT_EQ(d["comment"], "");
        EXPECT_TRUE(NoteSays("its IPTC-IIM block is damaged")) << engine.RunNotes().join("\n").toStdString();
    }
}
