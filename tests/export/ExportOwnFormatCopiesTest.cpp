// Copies of a picture's own file whose format the writer handles its own way, exported with
// descriptions and read back by exiftool: a WebP's Exif texts follow the catalogue; a HEIF or
// AVIF copy, whose own boxes keep their old texts, is named in the export's report, and its
// sidecar wins over those texts when the copy is imported again.

#include "export/DescriptionsFixture.h"

#include "imaging/LibraryFormatFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>

using namespace QNExportTest;

namespace {

// Plants old texts in the WebP's Exif and XMP, then exports one catalogue entry twice: first with
// new values, then with none. The second pass shows that old texts are removed where nothing takes
// their place, which new values alone could not prove.
TEST_F(ExportDescriptions, AWebpCopysExifTextsFollowTheCatalogue)
{
    const std::string source = Picture("old.webp", 40, 30, "WEBP");
    RunExifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-Artist=Old Artist"),
                 QStringLiteral("-ImageDescription=Old caption"), QStringLiteral("-Copyright=Old notice"),
                 QStringLiteral("-Make=Maker"), QStringLiteral("-XMP-dc:Creator=Old Artist")},
                source);
    // Guards the set-up: if the old artist had not reached the file, the later search for "Old"
    // would pass with nothing tested.
    ASSERT_EQ(Get(ExifTool(source), "IFD0:Artist"), "Old Artist");
    Image* image = CatalogueFile(source);
    ASSERT_TRUE(image);
    Forget(image);
    for (Limit* limit : image->GetLimits())
        image->RemoveLimit(limit);

    // Exif has one text for the artist, so Ann and Bob are expected there joined as "Ann; Bob",
    // while the reading at the end of the loop gives them as the list "Ann|Bob".
    struct Case {
        const char* what;
        std::vector<std::string> authors;
        const char* caption;
        const char* artist; // exiftool's reading of IFD0:Artist
    } cases[] = {
        {"new values", {"Ann", "Bob"}, "New caption", "Ann; Bob"},
        {"values removed", {}, "", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The entry is cleared again before it is described, so that the second case does not
        // inherit Ann and Bob from the first.
        Forget(image);
        Describe(image, c.authors, c.caption);
        // Both passes write to the same name, made of the entry's id. A copy left from the first
        // pass could otherwise stand in for one that the second failed to write.
        fs::remove_all(Out());
        fs::create_directories(Out());
        const auto engine = Export(image, true);
        EXPECT_TRUE(engine->Notes().isEmpty()) << engine->Notes().join("\n").toStdString();
        const std::string out = Out(Id(image) + ".webp");
        ASSERT_TRUE(fs::exists(out));
        const auto tags = ExifTool(out);
        EXPECT_EQ(Get(tags, "IFD0:Artist"), c.artist);
        // The make is no description, so it has to survive: the Exif block is to be edited, not
        // dropped.
        EXPECT_EQ(Get(tags, "IFD0:Make"), "Maker");
        EXPECT_EQ(Get(tags, "IFD0:Copyright"), "<none>");
        EXPECT_EQ(Get(tags, "ExifTool:Warning"), "<none>");
        // The planted texts, apart from the make, begin with "Old", so one search finds a leftover
        // in whichever block it stayed, also in tags not read by name here.
        const std::string everything = EverythingIn(out);
        EXPECT_EQ(everything.find("Old"), std::string::npos) << everything;
        const auto mwg = ExifTool(out, true);
        EXPECT_EQ(Get(mwg, "Creator"), c.authors.empty() ? "<none>" : "Ann|Bob");
        EXPECT_EQ(Get(mwg, "Description"), *c.caption ? c.caption : "<none>");
    }
}

// Plants old texts in an encoded picture, exports it with new ones and then catalogues the
// exported copy itself. The new values travel in the sidecar, so the last step has to find them
// there although the copy still holds the old ones.
TEST_F(ExportDescriptions, AHeifCopyIsReportedAndItsSidecarWinsAtTheNextImport)
{
    // The third case leaves XMP out of the file, so the sidecar must win over Exif texts alone as
    // well as over XMP and Exif together.
    struct Case {
        const char* encoder;
        const char* name;
        bool xmp; // the old texts in XMP and Exif, else in Exif only
    } cases[] = {
        {"heif-enc", "old_heif.heic", true},
        {"avifenc", "old_avif.avif", true},
        {"heif-enc", "exif_only.heic", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const std::string source = File("in/" + name).string();
        std::string why;
        // The loop runs by reference, so &c - cases is the case's index; the heights become 32, 34
        // and 36 and no two cases encode the same picture.
        if (!QNLibraryFormatFiles::Encode(QNImportTest::Pattern(48, 32 + 2 * static_cast<int>(&c - cases)), c.encoder,
                                          source, why)) {
            // A failed encoding prints its reason and moves on to the next case. GTEST_SKIP would
            // return from the whole test and drop the remaining formats too.
            std::cout << "[ SKIPPED  ] " << name << ": " << why << "\n";
            continue;
        }
        QStringList old{QStringLiteral("-overwrite_original"), QStringLiteral("-Artist=Old Artist"),
                        QStringLiteral("-ImageDescription=Old caption")};
        if (c.xmp)
            old << QStringLiteral("-XMP-dc:Creator=Old Artist") << QStringLiteral("-XMP-dc:Description=Old caption");
        RunExifTool(old, source);
        ASSERT_EQ(Get(ExifTool(source), "IFD0:Artist"), "Old Artist");
        Image* image = CatalogueFile(source);
        ASSERT_TRUE(image);
        // The import must have read the old author from the file; otherwise the sidecar would have
        // nothing to win over at the end.
        ASSERT_FALSE(image->GetAuthors().empty());
        Forget(image);
        Describe(image, {"New Author"}, "New caption");
        fs::remove_all(Out());
        fs::create_directories(Out());
        const auto engine = Export(image, true);
        const std::string out = Out(Id(image) + fs::path(name).extension().string());
        // The sidecar's name is the copy's full name with .xmp added, as in 12.heic.xmp, not
        // 12.xmp.
        const std::string sidecar = out + ".xmp";
        ASSERT_TRUE(fs::exists(out));
        ASSERT_TRUE(fs::exists(sidecar));
        // The report names the copy that keeps its own texts, and its sidecar.
        ASSERT_EQ(engine->Notes().size(), 1);
        const std::string note = engine->Notes().front().toStdString();
        EXPECT_NE(note.find(fs::path(out).filename().string()), std::string::npos) << note;
        EXPECT_NE(note.find(fs::path(sidecar).filename().string()), std::string::npos) << note;
        const auto tags = ExifTool(sidecar);
        EXPECT_EQ(Get(tags, "XMP-dc:Creator"), "New Author");
        EXPECT_EQ(Get(tags, "XMP-dc:Description"), "New caption");

        // The copy with its sidecar, imported again: the catalogue's values, not the file's.
        Image* again = CatalogueFile(out);
        ASSERT_TRUE(again);
        // One author exactly: two would mean that the file's old artist was merged with the
        // sidecar's instead of giving way to it.
        ASSERT_EQ(again->GetAuthors().size(), 1u);
        EXPECT_EQ(again->GetAuthors().front()->GetName(), "New Author");
        const std::vector<CommentElement*> comments = again->GetCommentElements();
        ASSERT_EQ(comments.size(), 1u);
        EXPECT_EQ(comments.front()->GetCommentText(en), "New caption");
    }
}

// The counterpart of the test above: a sidecar that the export did not write must not override the
// picture's own XMP, so the import has to tell the two kinds apart.
TEST_F(ExportDescriptions, ASidecarOfAnotherWriterStillYieldsToThePicturesOwnXmp)
{
    const std::string source = Picture("own.png", 40, 30, "PNG");
    RunExifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-XMP-dc:Creator=File Artist")}, source);
    // This one is named after the picture without its extension, own.xmp beside own.png, unlike
    // the sidecars the export writes.
    const std::string sidecar = File("in/own.xmp").string();
    std::ofstream(sidecar) << "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                              "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                              "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:creator><rdf:Seq><rdf:li>Sidecar "
                              "Artist</rdf:li></rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>";
    // Shows that the handwritten packet can be read, so that the picture's XMP wins over a valid
    // sidecar and not over a broken one.
    ASSERT_EQ(Get(ExifTool(sidecar), "XMP-dc:Creator"), "Sidecar Artist");
    Image* image = CatalogueFile(source);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->GetAuthors().size(), 1u);
    EXPECT_EQ(image->GetAuthors().front()->GetName(), "File Artist");
}

// "Keep each picture's format" with a size limit: a format that is read but not written gives
// a JPEG copy, and the report names the copy and both formats; one that is written stays.
TEST_F(ExportDescriptions, ACopyThatCannotKeepItsFormatSaysWhichItGot)
{
    struct Case {
        const char* encoder; // empty: written by Qt
        const char* name;
        // nullptr marks the format that can be written: that copy stays a PNG and the report stays
        // empty.
        const char* format;  // the picture's format as the report names it
    } cases[] = {
        {"", "shrunk_webp.webp", "WebP image"},
        {"heif-enc", "shrunk_heic.heic", "HEIC/HEIF image"},
        {"avifenc", "shrunk_avif.avif", "AVIF image"},
        {"cjxl", "shrunk_jxl.jxl", "JPEG XL image"},
        {"gif", "shrunk_gif.gif", "GIF image"},
        {"", "shrunk_png.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = File(std::string("in/") + c.name).string();
        std::string why;
        // "gif" names no encoder program but selects ready-made bytes. The temporary stream closes
        // at the end of its statement, so the file is complete before it is catalogued.
        if (std::string(c.encoder) == "gif") {
            std::ofstream(source, std::ios::binary) << QNLibraryFormatFiles::TwoFrameGif().toStdString();
        } else if (*c.encoder) {
            if (!QNLibraryFormatFiles::Encode(QNImportTest::Pattern(64, 48), c.encoder, source, why)) {
                std::cout << "[ SKIPPED  ] " << c.name << ": " << why << "\n";
                continue;
            }
        } else {
            // No format is passed, so Qt chooses WebP or PNG by the name's extension.
            ASSERT_TRUE(QNImportTest::Pattern(64, 48).save(QString::fromStdString(source)));
        }
        Image* image = CatalogueFile(source);
        ASSERT_TRUE(image);
        fs::remove_all(Out());
        fs::create_directories(Out());
        // Format 0 asks for the picture's own format. The patterns are 64 wide and the limit is
        // 32, so they have to be scaled and encoded anew; an unchanged copy would keep its format
        // and show nothing.
        const auto engine = Export(image, false, 0, 32);
        ASSERT_EQ(OutFiles().size(), 1u);
        // The name is taken from the folder, not built from the id, because the extension is what
        // is being tested.
        const std::string out = *OutFiles().begin();
        const std::string notes = engine->Notes().join("\n").toStdString();
        if (!c.format) {
            EXPECT_EQ(fs::path(out).extension(), ".png");
            EXPECT_TRUE(notes.empty()) << notes;
            continue;
        }
        EXPECT_EQ(fs::path(out).extension(), ".jpg");
        ASSERT_EQ(engine->Notes().size(), 1) << notes;
        EXPECT_NE(notes.find(out), std::string::npos) << notes;
        EXPECT_NE(notes.find("JPEG image"), std::string::npos) << notes;
        EXPECT_NE(notes.find(c.format), std::string::npos) << notes;
    }
}

} // namespace
