// What an exported copy says about its picture, read back by exiftool (an independent reader,
// with the MWG's rules where asked): with "Pictures only" nothing of the catalogue's data and
// nothing of the source file's old texts; with descriptions the catalogue's values in XMP, IIM
// and the Exif texts, a fresh IPTC digest, IIM within its lengths, the location's parts in their
// fields and every creator; a converted copy keeps the camera's Exif, a copy of the picture's
// own file keeps its maker notes; copies and sidecars get the usual mode; a text that cannot
// be written is refused with its reason.

#include "export/DescriptionsFixture.h"

#include "export/QNExportEngine.h"
#include "filecomments/JpegSegmentList.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/elements/CommentElement.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/records/Author.h"
#include "model/records/Limit.h"
#include "xml/XercesDataElementManager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace QNExportTest;
using QNImportTest::SetFileExif;

namespace {

// One described image goes out four ways with descriptions switched off, and each result is
// searched for the five texts that Describe gave the catalogue. The catalogue does hold those
// texts, so their absence comes from the export setting and not from an empty record.
TEST_F(ExportDescriptions, PicturesOnlyCarryNoneOfTheCataloguesDescriptions)
{
    Image* image = Catalogued("plain.jpg");
    ASSERT_TRUE(image);
    Describe(image, {"Ann Author"}, "A caption that stays home", {"secret keyword"}, "Hidden Place", "(c) Ann");
    // Read after Describe, so the comparison below is with the repository file as the export finds
    // it.
    const std::string repository = ReadBytes(image->GetFilePath());

    // Format 0 keeps the file's own format, 2 gives PNG and 3 gives BMP, as the expected names
    // show; a widthLimit of -1 sets no limit. The scaled case keeps format 0 but has to be encoded
    // anew, so it is a different path from the plain copy although both end in .jpg.
    struct Case {
        const char* what;
        int format;
        int widthLimit;
        const char* file;
    } cases[] = {
        {"plain copy", 0, -1, "plain.jpg"},
        {"converted", 2, -1, "plain.png"},
        {"scaled", 0, 32, "plain.jpg"},
        {"bitmap", 3, -1, "plain.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is emptied for each case because two of them write the same name. Without
        // this, a leftover .jpg could satisfy the existence check for the scaled copy, and the
        // count of one file would fail from the second case on.
        fs::remove_all(Out());
        fs::create_directories(Out());
        const auto engine = Export(image, false, c.format, c.widthLimit);
        EXPECT_TRUE(engine->Notes().isEmpty()) << engine->Notes().join("\n").toStdString();
        // Exported files are named after the image's id. The first five characters, "plain", are
        // replaced by it, so with id 7 "plain.png" becomes "7.png". A new row must therefore keep
        // a file name that starts with exactly those five letters.
        const std::string out = Out(std::string(c.file).replace(0, 5, Id(image)));
        ASSERT_TRUE(fs::exists(out)) << out;
        EXPECT_EQ(OutFiles().size(), 1u); // no sidecar
        // Only a copy that is neither converted nor scaled can be compared byte for byte. This
        // also shows that such an export leaves the file untouched instead of writing it again
        // with its texts removed.
        if (c.format == 0 && c.widthLimit < 0) {
            EXPECT_EQ(ReadBytes(out), repository);
        }
        const std::string everything = EverythingIn(out);
        // Fragments are enough here: "caption that stays" is found even if only the middle of the
        // caption leaked into some field.
        for (const char* word : {"Ann Author", "caption that stays", "secret keyword", "Hidden Place", "(c) Ann"})
            EXPECT_EQ(everything.find(word), std::string::npos) << word;
        EXPECT_EQ(ModeOf(out), UsualMode());
    }
}

TEST_F(ExportDescriptions, AConvertedCopyKeepsTheCameraDataAndNoneOfTheSourcesOldTexts)
{
    // A PNG in the repository whose text chunks and XMP packet name an author and a place
    // the catalogue no longer has; its Exif holds the camera's data.
    const std::string source = Picture("old.png", 80, 60, "PNG");
    // Artist is the one entry here that describes the picture's author rather than the camera, so
    // it has to vanish while the entries around it survive. The position is given as degrees,
    // minutes and seconds in fractions: 52/1 31/1 0/1 is 52° 31' 0" north.
    SetFileExif(source, {{"Exif.Image.Make", "Nikon"},
                         {"Exif.Image.Model", "D70"},
                         {"Exif.Photo.ExposureTime", "1/125"},
                         {"Exif.Photo.LensModel", "A lens of 50 mm"},
                         {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                         {"Exif.GPSInfo.GPSLatitude", "52/1 31/1 0/1"},
                         {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                         {"Exif.GPSInfo.GPSLongitude", "13/1 24/1 0/1"},
                         {"Exif.Image.Artist", "Removed Author"}});
    // The XMP position, 10.5 south, contradicts the Exif one on purpose. If the old packet slipped
    // through, the copy would hold two different places, which the check for an absent
    // XMP-exif:GPSLatitude catches.
    RunExifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-PNG:Author=Removed Author"),
                 QStringLiteral("-PNG:Comment=Removed Place"), QStringLiteral("-XMP-dc:Creator=Removed Author"),
                 QStringLiteral("-XMP-iptcCore:Location=Removed Place"),
                 QStringLiteral("-XMP-exif:GPSLatitude=10.5"), QStringLiteral("-XMP-exif:GPSLatitudeRef=S")},
                source);
    // The planted texts must be readable before the export, here and again in the catalogued file
    // below. Otherwise the later checks that nothing is found would pass without proving anything.
    ASSERT_NE(EverythingIn(source).find("Removed Place"), std::string::npos);
    Image* image = CatalogueFile(source);
    ASSERT_TRUE(image);
    ASSERT_NE(EverythingIn(image->GetFilePath()).find("Removed Author"), std::string::npos);
    // The user removes the author and the place the import took from the file.
    Forget(image);

    // The round without descriptions runs first, while the catalogue has no author or caption, and
    // Describe is called once before the second round. The three exports of that round share the
    // same values, so the author is not added three times.
    for (bool descriptions : {false, true}) {
        if (descriptions)
            Describe(image, {"Current Author"}, "Current caption");
        // Each pair is a format and a width limit. The source is a PNG 80 pixels wide, so the PNG
        // case needs the limit of 40 to make it a newly encoded picture; the other two are
        // converted by their format alone.
        for (const auto& c : std::vector<std::pair<int, int>>{{1, -1}, {2, 40}, {4, -1}}) { // JPEG, scaled PNG, TIFF
            SCOPED_TRACE(std::to_string(c.first) + (descriptions ? " with descriptions" : " pictures only"));
            fs::remove_all(Out());
            fs::create_directories(Out());
            const auto engine = Export(image, descriptions, c.first, c.second);
            EXPECT_TRUE(engine->Notes().isEmpty()) << engine->Notes().join("\n").toStdString();
            // This has to stop the test and not merely report, since the next line dereferences
            // begin(), which is undefined for an empty set.
            ASSERT_EQ(OutFiles().size(), 1u);
            const std::string out = Out(*OutFiles().begin());
            const std::string everything = EverythingIn(out);
            // Both planted texts, "Removed Author" and "Removed Place", start with this word, so
            // one search covers the Exif artist, the PNG text chunks and the XMP packet.
            EXPECT_EQ(everything.find("Removed"), std::string::npos) << everything;
            const auto tags = ExifTool(out);
            EXPECT_EQ(Get(tags, "IFD0:Make"), "Nikon");
            EXPECT_EQ(Get(tags, "IFD0:Model"), "D70");
            EXPECT_EQ(Get(tags, "ExifIFD:ExposureTime"), "1/125");
            EXPECT_EQ(Get(tags, "ExifIFD:LensModel"), "A lens of 50 mm");
            EXPECT_EQ(Get(tags, "GPS:GPSLatitudeRef"), "North");
            EXPECT_NE(Get(tags, "GPS:GPSLatitude"), "<none>");
            EXPECT_EQ(Get(tags, "XMP-exif:GPSLatitude"), "<none>");
            // The second argument asks for the reading by the MWG's rules, which weighs Exif, IIM
            // and XMP against each other. A single agreed value and no warning mean that the
            // blocks written to the copy do not contradict one another.
            const auto mwg = ExifTool(out, true);
            EXPECT_EQ(Get(mwg, "Creator"), descriptions ? "Current Author" : "<none>");
            EXPECT_EQ(Get(mwg, "Description"), descriptions ? "Current caption" : "<none>");
            EXPECT_EQ(Get(mwg, "Warning"), "<none>");
        }
    }
}

TEST_F(ExportDescriptions, ACopyOfTheOwnFileKeepsItsMakerNotesAndGetsFreshTextsAndDigest)
{
    // The camera's Exif names an author the catalogue has replaced; its IIM has a digest that
    // the catalogue's values make stale.
    const std::string source = CameraJpeg("camera.jpg", "Old Artist, a long enough name");
    RunExifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-IPTC:By-line=Old Artist"),
                 QStringLiteral("-IPTC:Caption-Abstract=Old caption"), QStringLiteral("-XMP-dc:Creator=Old Artist"),
                 QStringLiteral("-IPTCDigest=new")},
                source);
    ASSERT_NE(Get(ExifTool(source), "Photoshop:IPTCDigest"), "<none>");
    Image* image = CatalogueFile(source);
    ASSERT_TRUE(image);
    // The maker notes are compared as exiftool prints them, with the same options before and
    // after. The check for the owner's name makes sure that the listing is not empty, for two
    // empty listings would be equal too.
    const std::string makerNotesBefore = RunExifTool({QStringLiteral("-MakerNotes:all"), QStringLiteral("-G1")}, image->GetFilePath());
    ASSERT_NE(makerNotesBefore.find("Owner of the camera"), std::string::npos);
    Forget(image);
    Describe(image, {"Ann", "Bob"}, "New caption", {}, {}, "(c) Ann and Bob");

    const auto engine = Export(image, true);
    EXPECT_TRUE(engine->Notes().isEmpty()) << engine->Notes().join("\n").toStdString();
    const std::string out = Out(Id(image) + ".jpg");
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(RunExifTool({QStringLiteral("-MakerNotes:all"), QStringLiteral("-G1")}, out), makerNotesBefore);
    // The Exif block is the camera's, but for the texts changed in their places.
    const std::string before = JpegSegmentList::ExifSegment(image->GetFilePath());
    // Maker notes may refer to data by its offset, so a block that grows or shrinks can break them
    // even if their own bytes are kept. The sizes are compared and not the contents, because the
    // artist text inside does differ.
    const std::string after = JpegSegmentList::ExifSegment(out);
    ASSERT_EQ(before.size(), after.size());

    const auto tags = ExifTool(out);
    // Exif has a single artist string, so the creators are joined with "; ". XMP and IIM keep a
    // list with one item per creator, and the "|" in their expected values only separates the
    // items read back.
    EXPECT_EQ(Get(tags, "IFD0:Artist"), "Ann; Bob");
    EXPECT_EQ(Get(tags, "XMP-dc:Creator"), "Ann|Bob");
    EXPECT_EQ(Get(tags, "IPTC:By-line"), "Ann|Bob");
    EXPECT_EQ(Get(tags, "IPTC:Caption-Abstract"), "New caption");
    // CurrentIPTCDigest is worked out by exiftool from the IIM data actually in the file, while
    // the Photoshop one is stored. If they differ, a reader following the MWG takes the IIM as
    // edited later than the XMP and may prefer it.
    EXPECT_EQ(Get(tags, "Photoshop:IPTCDigest"), Get(tags, "File:CurrentIPTCDigest"));
    EXPECT_EQ(Get(tags, "ExifTool:Warning"), "<none>");
    const auto mwg = ExifTool(out, true);
    EXPECT_EQ(Get(mwg, "Creator"), "Ann|Bob");
    EXPECT_EQ(Get(mwg, "Description"), "New caption");
    EXPECT_EQ(Get(mwg, "Copyright"), "(c) Ann and Bob");
    EXPECT_EQ(Get(mwg, "Warning"), "<none>");
    EXPECT_EQ(EverythingIn(out).find("Old Artist"), std::string::npos);
    EXPECT_EQ(ModeOf(out), UsualMode());
}

// Each source starts with its own IIM author, keyword and matching digest, so a copy that kept any
// of them would show the old values or a stale digest. Three rows copy the file in its own format,
// and three convert it.
TEST_F(ExportDescriptions, EveryDescribedFormatReadsWithoutWarningsAndWithAFreshDigest)
{
    // In the last three rows the name has the extension of the target, while qtFormat is the
    // encoding asked for the source: "to.tif" is made as JPEG and exported with format 4, TIFF.
    struct Case {
        const char* file;
        const char* qtFormat;
        int format; // 0: a copy of the own file
    } cases[] = {
        {"own.tif", "TIFF", 0}, {"own.png", "PNG", 0}, {"own.jpg", "JPEG", 0},
        {"to.tif", "JPEG", 4},  {"to.png", "JPEG", 2}, {"to.jpg", "PNG", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string source = Picture(c.file, 40, 30, c.qtFormat);
        RunExifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-IPTC:By-line=Old Artist"),
                     QStringLiteral("-IPTC:Keywords=old"), QStringLiteral("-IPTCDigest=new")},
                    source);
        Image* image = CatalogueFile(source);
        ASSERT_TRUE(image);
        // The import has read the old author and keyword into the catalogue. They must go before
        // Describe, or the copy would rightly name "Old Artist" beside "Ann" and the exact
        // comparisons would fail.
        Forget(image);
        Describe(image, {"Ann"}, "Fresh caption", {"fresh"});
        fs::remove_all(Out());
        fs::create_directories(Out());
        const auto engine = Export(image, true, c.format);
        EXPECT_TRUE(engine->Notes().isEmpty()) << engine->Notes().join("\n").toStdString();
        ASSERT_EQ(OutFiles().size(), 1u);
        const std::string out = Out(*OutFiles().begin());
        const auto tags = ExifTool(out);
        EXPECT_EQ(Get(tags, "ExifTool:Warning"), "<none>");
        // A copy may have no digest at all, and then nothing can be stale, so equality is asked
        // only where one is stored. The MWG reading below is checked in either case.
        if (Get(tags, "Photoshop:IPTCDigest") != "<none>") {
            EXPECT_EQ(Get(tags, "Photoshop:IPTCDigest"), Get(tags, "File:CurrentIPTCDigest"));
        }
        const auto mwg = ExifTool(out, true);
        EXPECT_EQ(Get(mwg, "Creator"), "Ann");
        EXPECT_EQ(Get(mwg, "Keywords"), "fresh");
        EXPECT_EQ(Get(mwg, "Description"), "Fresh caption");
        EXPECT_EQ(Get(mwg, "Warning"), "<none>");
    }
}

// Two makers are used because their notes are laid out differently. Each goes through three
// formats, with and without descriptions, and the result may only be the complete listing or an
// empty one, never a part of it.
TEST_F(ExportDescriptions, AConvertedCameraPictureKeepsItsMakerNotesWholeOrNotAtAll)
{
    struct Maker {
        const char* make;
        std::vector<std::pair<std::string, std::string>> notes;
    } makers[] = {
        {"Canon", {{"Exif.Canon.OwnerName", "Owner of the camera"}, {"Exif.Canon.FirmwareVersion", "Firmware 1.1"}}},
        {"NIKON CORPORATION", {{"Exif.Nikon3.Version", "48 50 49 48"}, {"Exif.Nikon3.Quality", "FINE"},
                               {"Exif.Nikon3.WhiteBalance", "AUTO"}, {"Exif.Nikon3.Focus", "AF-S"}}},
    };
    int n = 0;
    for (const Maker& m : makers) {
        SCOPED_TRACE(m.make);
        const std::string source = Picture("maker" + std::to_string(n++) + ".jpg", 64, 48, "JPEG");
        auto exif = m.notes;
        exif.emplace_back("Exif.Image.Make", m.make);
        exif.emplace_back("Exif.Image.Model", "Model 1");
        // The "charset=Ascii" prefix is Exiv2's way to name the encoding of a user comment; it is
        // not part of the text.
        exif.emplace_back("Exif.Photo.UserComment", "charset=Ascii A note of the camera");
        SetFileExif(source, exif);
        Image* image = CatalogueFile(source);
        ASSERT_TRUE(image);
        for (bool descriptions : {false, true}) {
            for (int format : {1, 2, 4}) {
                SCOPED_TRACE(std::to_string(format) + (descriptions ? " with descriptions" : ""));
                fs::remove_all(Out());
                fs::create_directories(Out());
                // The source is 64 pixels wide, so a limit of 48 forces even the JPEG case through
                // decoding and encoding. Without it, that case might test a plain copy.
                const auto engine = Export(image, descriptions, format, 48);
                ASSERT_EQ(OutFiles().size(), 1u);
                const std::string out = Out(*OutFiles().begin());
                const auto tags = ExifTool(out);
                EXPECT_EQ(Get(tags, "ExifTool:Warning"), "<none>");
                EXPECT_EQ(Get(tags, "IFD0:Make"), m.make);
                const std::string notes = RunExifTool({QStringLiteral("-MakerNotes:all"), QStringLiteral("-s")}, out);
                const std::string before = RunExifTool({QStringLiteral("-MakerNotes:all"), QStringLiteral("-s")}, image->GetFilePath());
                // JPEG and PNG copies carry the camera's block as it was; a TIFF cannot keep its
                // offsets, so its copy goes without them, and the report says so.
                ASSERT_FALSE(before.empty());
                // For TIFF the loss has to be complete and reported in exactly one note. The size
                // is asserted before front() is called, since taking the front of an empty list is
                // undefined.
                if (format == 4) {
                    EXPECT_EQ(notes, "");
                    ASSERT_EQ(engine->Notes().size(), 1);
                    EXPECT_NE(engine->Notes().front().toStdString().find("maker notes"), std::string::npos);
                } else {
                    EXPECT_EQ(notes, before);
                    EXPECT_TRUE(engine->Notes().isEmpty());
                }
            }
        }
    }
}

// The same catalogued image is exported twice: first with descriptions on but all of them removed,
// then described again and sent through the mobile type. The first part looks for texts from the
// file, the second for texts from the catalogue.
TEST_F(ExportDescriptions, WhatTheUserRemovedDoesNotGoOutFromTheOwnFile)
{
    // Everything the import took from the file is removed from the catalogue; the copy of the
    // file with descriptions then says none of it, and the mobile export, which offers no
    // description choice, sends pictures only.
    const std::string source = CameraJpeg("removed.jpg", "Removed Artist");
    RunExifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-IPTC:By-line=Removed Artist"),
                 QStringLiteral("-XPAuthor=Removed Artist"), QStringLiteral("-XPComment=Removed Place"),
                 QStringLiteral("-XMP-dc:Creator=Removed Artist"), QStringLiteral("-XMP-iptcCore:Location=Removed Place"),
                 QStringLiteral("-IPTC:Sub-location=Removed Place")},
                source);
    Image* image = CatalogueFile(source);
    ASSERT_TRUE(image);
    // These two checks fix the starting point: the import did take an author, and the repository
    // file still carries the old text. The clean result after Forget is then the work of the
    // export, which reads from that same file.
    ASSERT_FALSE(image->GetAuthors().empty());
    ASSERT_EQ(Get(ExifTool(image->GetFilePath()), "IFD0:XPAuthor"), "Removed Artist");
    Forget(image);
    const auto engine = Export(image, true);
    EXPECT_TRUE(engine->Notes().isEmpty()) << engine->Notes().join("\n").toStdString();
    const std::string out = Out(Id(image) + ".jpg");
    EXPECT_EQ(EverythingIn(out).find("Removed"), std::string::npos);
    EXPECT_EQ(Get(ExifTool(out), "IFD0:Make"), "Canon");

    Describe(image, {"Ann"}, "A caption");
    fs::remove_all(Out());
    fs::create_directories(Out());
    // The engine is set up by hand here because the mobile type has to be chosen after
    // descriptions were asked for. The flag is expected to be false after the run, so the type
    // overrides the earlier choice and the caller's true has no effect.
    QNExportEngine mobile({image});
    mobile.SetTargetFolder(Out());
    mobile.SetWithDescriptions(true);
    mobile.SetExportType(QNExportEngine::Mobile);
    ASSERT_TRUE(mobile.RunExport()) << mobile.LastFailure().toStdString();
    EXPECT_FALSE(mobile.GetWithDescriptions());
    const std::string everything = EverythingIn(Out(Id(image) + ".jpg"));
    EXPECT_EQ(everything.find("Ann"), std::string::npos);
    EXPECT_EQ(everything.find("A caption"), std::string::npos);
}

// "Al" with its closing zero takes 3 bytes, and "Alexandra Longname" would need 19. Enlarging the
// entry would move data inside the camera's block, so the old name is blanked there and the full
// one is found in the other fields.
TEST_F(ExportDescriptions, AnExifTextWithoutRoomForTheNewValueIsLeftBlankNotStale)
{
    const std::string source = CameraJpeg("short.jpg", "Al");
    Image* image = CatalogueFile(source);
    ASSERT_TRUE(image);
    const std::string makerNotesBefore = RunExifTool({QStringLiteral("-MakerNotes:all")}, image->GetFilePath());
    Forget(image);
    Describe(image, {"Alexandra Longname"}, "Caption");
    Export(image, true);
    const std::string out = Out(Id(image) + ".jpg");
    EXPECT_EQ(RunExifTool({QStringLiteral("-MakerNotes:all")}, out), makerNotesBefore);
    const auto tags = ExifTool(out);
    EXPECT_EQ(Get(tags, "IFD0:Artist"), "");
    EXPECT_EQ(Get(ExifTool(out, true), "Creator"), "Alexandra Longname");
}

TEST_F(ExportDescriptions, ExifTextsChangeInPlaceInEitherByteOrder)
{
    // A TIFF entry holds up to four bytes of value itself and longer ones at an offset. "Abc" with
    // its zero is exactly 4 bytes and stays in the entry; "Abcdef" needs 7 and lies elsewhere.
    // "Alexandra" needs 10 where "Al" has 3, so it ends up blank. Both places have to be found in
    // either byte order.
    struct Case {
        const char* order;
        const char* oldArtist;
        const char* newArtist;
        const char* expected;
    } cases[] = {
        {"II", "An old artist's name", "Ann", "Ann"},
        {"MM", "An old artist's name", "Ann", "Ann"},
        {"MM", "Al", "Alexandra", ""},  // no room: blank
        {"II", "Abcdef", "Uvwxyz", "Uvwxyz"}, // exactly the room it had
        {"MM", "Abc", "Ab", "Ab"},            // with its zero byte in the entry itself
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.order) + " " + c.oldArtist);
        const std::string source = Picture("order" + std::to_string(n++) + ".jpg", 32, 24, "JPEG");
        RunExifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-ExifByteOrder=") + QLatin1String(c.order),
                     QStringLiteral("-Make=Maker"), QStringLiteral("-Artist=") + QString::fromUtf8(c.oldArtist),
                     QStringLiteral("-Copyright=Old copyright notice")},
                    source);
        // If exiftool had not stored the old name as given, the room it leaves would be another
        // one and the row would test something else.
        ASSERT_EQ(Get(ExifTool(source), "IFD0:Artist"), c.oldArtist);
        Image* image = CatalogueFile(source);
        ASSERT_TRUE(image);
        Forget(image);
        for (Limit* limit : image->GetLimits())
            image->RemoveLimit(limit);
        Describe(image, {c.newArtist}, "Caption");
        fs::remove_all(Out());
        fs::create_directories(Out());
        Export(image, true);
        const std::string out = Out(Id(image) + ".jpg");
        const auto tags = ExifTool(out);
        // exiftool spells the order out as "Little-endian ..." or "Big-endian ...", so three
        // letters tell them apart. The copy must keep the order of its source, II or MM.
        EXPECT_EQ(Get(tags, "File:ExifByteOrder").substr(0, 3), std::string(c.order) == "II" ? "Lit" : "Big");
        EXPECT_EQ(Get(tags, "IFD0:Artist"), c.expected);
        EXPECT_EQ(Get(tags, "IFD0:Copyright"), ""); // the catalogue has none now
        EXPECT_EQ(Get(tags, "IFD0:Make"), "Maker");
        EXPECT_EQ(Get(tags, "ExifTool:Warning"), "<none>");
        // The block keeps its size in all five rows, also where a text became shorter or blank.
        // The space left over stays in the block instead of being closed up.
        EXPECT_EQ(JpegSegmentList::ExifSegment(out).size(), JpegSegmentList::ExifSegment(image->GetFilePath()).size());
        EXPECT_EQ(Get(ExifTool(out, true), "Creator"), c.newArtist);
    }
}

TEST_F(ExportDescriptions, IimStaysWithinItsLengthsAndTheLocationGoesIntoItsFields)
{
    Image* image = Catalogued("long.jpg");
    ASSERT_TRUE(image);
    // In UTF-8 "ä" takes two bytes, here the 32nd and 33rd. By-line allows 32 bytes, so a cut at
    // the limit would leave half a character; the whole "ä" goes and 31 letters remain.
    const std::string longName = std::string(31, 'n') + "ä Schröder"; // the 32nd byte in the middle of "ä"
    std::string caption;
    for (int i = 0; i < 1100; ++i)
        caption += "ä"; // 2,200 bytes
    // The same edge for keywords, which may have 64 bytes: "é" takes the 64th and 65th, so the cut
    // falls back to 63.
    const std::string keyword = std::string(63, 'k') + "é"; // 65 bytes
    // The place is one text whose parts are split at the commas, from the narrowest to the widest:
    // sublocation, city, province or state, country. Each part is expected without the space after
    // the comma.
    Describe(image, {longName}, caption, {keyword}, "Eiffel Tower, Paris, Île-de-France, France");
    Export(image, true, 1);
    const std::string out = Out(Id(image) + ".jpg");
    const auto tags = ExifTool(out);
    // Each dataset cut at a character's end within its length; XMP holds the whole text.
    EXPECT_EQ(Get(tags, "IPTC:By-line"), std::string(31, 'n'));
    // substr counts bytes, not characters. At two bytes each, 2,000 bytes are exactly 1,000 whole
    // "ä", so this dataset is filled to its limit and nothing is lost to a split character.
    EXPECT_EQ(Get(tags, "IPTC:Caption-Abstract"), caption.substr(0, 2000));
    EXPECT_EQ(Get(tags, "IPTC:Keywords"), std::string(63, 'k'));
    EXPECT_EQ(Get(tags, "XMP-dc:Creator"), longName);
    EXPECT_EQ(Get(tags, "XMP-dc:Description"), caption);
    EXPECT_EQ(Get(tags, "XMP-dc:Subject"), keyword);
    EXPECT_EQ(Get(tags, "IPTC:Sub-location"), "Eiffel Tower");
    EXPECT_EQ(Get(tags, "IPTC:City"), "Paris");
    EXPECT_EQ(Get(tags, "IPTC:Province-State"), "Île-de-France");
    EXPECT_EQ(Get(tags, "IPTC:Country-PrimaryLocationName"), "France");
    EXPECT_EQ(Get(tags, "XMP-iptcExt:LocationShownCity"), "Paris");
    EXPECT_EQ(Get(tags, "XMP-iptcExt:LocationShownSublocation"), "Eiffel Tower");
    EXPECT_EQ(Get(tags, "XMP-iptcExt:LocationShownCountryName"), "France");
    const auto mwg = ExifTool(out, true);
    EXPECT_EQ(Get(mwg, "City"), "Paris");
    EXPECT_EQ(Get(mwg, "State"), "Île-de-France");
    EXPECT_EQ(Get(mwg, "Country"), "France");
    EXPECT_EQ(Get(mwg, "Location"), "Eiffel Tower");
    // The MWG reading gives the long name and the full caption, so the shortened IIM values do not
    // win over XMP and are not reported as a conflict.
    EXPECT_EQ(Get(mwg, "Creator"), longName);
    EXPECT_EQ(Get(mwg, "Description"), caption);
    EXPECT_EQ(Get(mwg, "Warning"), "<none>");
}

TEST_F(ExportDescriptions, EachCommentGoesOutInTheFieldOfItsPurpose)
{
    using P = CommentElement::Purpose;
    constexpr P None = CommentElement::NoPurpose, Title = CommentElement::TitlePurpose,
                Headline = CommentElement::HeadlinePurpose, Caption = CommentElement::CaptionPurpose;
    // The rows set these rules: the first title and headline take their own fields, a second title
    // joins the caption, and captions are put together with an empty line between them. A lone
    // title or headline is not repeated as a caption. Without purposes, a single comment is the
    // caption, while four fill title, headline and caption in order and the last is added to the
    // caption.
    struct Case {
        const char* what;
        std::vector<std::pair<P, std::string>> comments;
        const char* title;
        const char* headline;
        const char* caption;
    } cases[] = {
        {"title and caption", {{Title, "A title"}, {Caption, "A caption"}}, "A title", "<none>", "A caption"},
        {"a lone title", {{Title, "A title"}}, "A title", "<none>", "<none>"},
        {"a lone headline", {{Headline, "A headline"}}, "<none>", "A headline", "<none>"},
        {"all three and a second caption",
         {{Title, "T"}, {Headline, "H"}, {Caption, "C"}, {Caption, "More"}}, "T", "H", "C\n\nMore"},
        {"two titles", {{Title, "First"}, {Title, "Second"}}, "First", "<none>", "Second"},
        // Comments without a purpose go by their places, and a fourth is not left out.
        {"one without", {{None, "Only a caption"}}, "<none>", "<none>", "Only a caption"},
        {"four without", {{None, "T"}, {None, "H"}, {None, "C"}, {None, "D"}}, "T", "H", "C\n\nD"},
        {"with and without", {{Caption, "Caption"}, {None, "Other"}}, "<none>", "<none>", "Caption\n\nOther"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image* image = Catalogued("comments" + std::to_string(n++) + ".jpg");
        ASSERT_TRUE(image);
        // The comments are added in the order of the table, which matters for those without a
        // purpose because their position decides the field. A new element for each entry keeps the
        // text and purpose of one from carrying over to the next.
        for (const auto& entry : c.comments) {
            CommentElement comment;
            comment.AddLanguage(en);
            comment.SetCommentText(en, entry.second);
            comment.SetPurpose(entry.first);
            image->AddOrUpdateCommentElement(comment, nullptr);
        }
        image->Save();
        fs::remove_all(Out());
        fs::create_directories(Out());
        Export(image, true);
        const auto tags = ExifTool(Out(Id(image) + ".jpg"));
        // Each of the three texts is checked in XMP and in its IIM partner, ObjectName being the
        // one for the title. All of them are short enough for IIM, so both sides must match in
        // full.
        EXPECT_EQ(Get(tags, "XMP-dc:Title"), c.title);
        EXPECT_EQ(Get(tags, "IPTC:ObjectName"), c.title);
        EXPECT_EQ(Get(tags, "XMP-photoshop:Headline"), c.headline);
        EXPECT_EQ(Get(tags, "IPTC:Headline"), c.headline);
        EXPECT_EQ(Get(tags, "XMP-dc:Description"), c.caption);
        EXPECT_EQ(Get(tags, "IPTC:Caption-Abstract"), c.caption);
    }
}

// A round trip: exiftool writes the fields into a file, the import turns them into comments with a
// purpose, and the export has to put each back where it came from. The lone title and headline
// would land in the caption if the purpose were lost on the way.
TEST_F(ExportDescriptions, TitleHeadlineAndCaptionOfAFileComeBackInTheirFields)
{
    struct Case {
        const char* what;
        QStringList tags;
        const char* title;
        const char* headline;
        const char* caption;
    } cases[] = {
        {"title and caption", {QStringLiteral("-XMP-dc:Title=Morning"), QStringLiteral("-XMP-dc:Description=At dawn")},
         "Morning", "<none>", "At dawn"},
        {"a lone title", {QStringLiteral("-XMP-dc:Title=Morning")}, "Morning", "<none>", "<none>"},
        {"a lone headline", {QStringLiteral("-XMP-photoshop:Headline=News")}, "<none>", "News", "<none>"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = Picture("fields" + std::to_string(n++) + ".jpg", 32, 24, "JPEG");
        RunExifTool(QStringList{QStringLiteral("-overwrite_original")} + c.tags, source);
        Image* image = CatalogueFile(source);
        ASSERT_TRUE(image);
        // What the catalogue keeps, not only what the import had in memory.
        const std::string purposes = Value("SELECT group_concat(shapeId) FROM QNElement WHERE imageId = " + Id(image));
        EXPECT_EQ(purposes.find("-1"), std::string::npos) << purposes;
        fs::remove_all(Out());
        fs::create_directories(Out());
        Export(image, true, 1, 16); // converted: nothing of the file's own XMP is left
        const auto tags = ExifTool(Out(Id(image) + ".jpg"));
        EXPECT_EQ(Get(tags, "XMP-dc:Title"), c.title);
        EXPECT_EQ(Get(tags, "XMP-photoshop:Headline"), c.headline);
        EXPECT_EQ(Get(tags, "XMP-dc:Description"), c.caption);
    }
}

TEST_F(ExportDescriptions, ASidecarHasTheUsualModeAndIsWellFormed)
{
    Image* image = Catalogued("side.jpg");
    ASSERT_TRUE(image);
    Describe(image, {"Ann", "Bob"}, "Sidecar caption");
    // Format 3 writes a bitmap, whose descriptions go into a separate XMP file. Its name is the
    // full name of the picture with .xmp added, so the bitmap's own extension stays in it.
    const auto engine = Export(image, true, 3);
    EXPECT_TRUE(engine->Notes().isEmpty()) << engine->Notes().join("\n").toStdString();
    const std::string sidecar = Out(Id(image) + ".bmp.xmp");
    ASSERT_TRUE(fs::exists(sidecar));
    EXPECT_EQ(ModeOf(sidecar), UsualMode());
    EXPECT_EQ(ModeOf(Out(Id(image) + ".bmp")), UsualMode());
    const auto tags = ExifTool(sidecar);
    EXPECT_EQ(Get(tags, "XMP-dc:Creator"), "Ann|Bob");
    EXPECT_EQ(Get(tags, "XMP-dc:Description"), "Sidecar caption");
    // exiftool reports a file it cannot parse through its Error tag; together with the values read
    // above, its absence shows that the sidecar is readable XML.
    EXPECT_EQ(Get(tags, "ExifTool:Error"), "<none>");
}

// A text of the catalogue with a character XMP cannot carry (an older import's) goes mended,
// with a word in the report; every other description goes as it is.
TEST_F(ExportDescriptions, ATextXmpCannotCarryGoesMendedAndTheRestGoesAsItIs)
{
    // In "\xC3(" the first byte announces a second one that "(" cannot be, so only C3 is replaced
    // and the bracket stays. The surrogate's three bytes are each replaced, which gives three
    // U+FFFD. U+FFFE and U+FFFF are proper UTF-8 but not allowed in XML, so they are dropped and
    // two spaces remain. In new rows, mind that a hex escape also swallows any hex digit right
    // after it.
    struct Case {
        const char* what;
        std::string keyword;
        const char* written;
        const char* reason;
    } cases[] = {
        {"invalid UTF-8", "bad \xC3( byte", "bad \xEF\xBF\xBD( byte", "bytes that are not UTF-8 became U+FFFD"},
        {"a surrogate", "half \xED\xA0\x80 pair", "half \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD pair",
         "bytes that are not UTF-8 became U+FFFD"},
        {"U+FFFE", "not \xEF\xBF\xBE a character", "not  a character", "U+FFFE was dropped"},
        {"U+FFFF", "not \xEF\xBF\xBF a character", "not  a character", "U+FFFF was dropped"},
        {"a control character", "bell \x07 rings", "bell  rings", "U+0007 was dropped"},
        {"a vertical tab", "soft\vbreak", "soft\nbreak", "U+000B became a line break"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image* image = Catalogued("bad" + std::to_string(n++) + ".jpg");
        ASSERT_TRUE(image);
        Describe(image, {"Ann"}, "Caption", {c.keyword, "Sea"});
        // The mending has to be the same for a packet inside a JPEG and for a separate file, so
        // both outputs are checked against one expected text.
        for (int format : {0, 3}) { // the copy itself, a sidecar
            SCOPED_TRACE(format);
            fs::remove_all(Out());
            fs::create_directories(Out());
            const auto engine = Export(image, true, format);
            // One mended keyword gives exactly one note, even with a second keyword beside it. The
            // note has to name the kind of text and what was done to it, so that the user can find
            // it in the catalogue.
            ASSERT_EQ(engine->Notes().size(), 1);
            const std::string note = engine->Notes().front().toStdString();
            EXPECT_NE(note.find("keyword"), std::string::npos) << note;
            EXPECT_NE(note.find(c.reason), std::string::npos) << note;
            const auto tags = ExifTool(format == 0 ? Out(Id(image) + ".jpg") : Out(Id(image) + ".bmp.xmp"));
            EXPECT_EQ(Get(tags, "XMP-dc:Creator"), "Ann");
            EXPECT_EQ(Get(tags, "XMP-dc:Description"), "Caption");
            // "Sea" follows unchanged, so one bad keyword neither removes the others nor alters
            // their order.
            EXPECT_EQ(Get(tags, "XMP-dc:Subject"), std::string(c.written) + "|Sea");
        }
    }
}

} // namespace
