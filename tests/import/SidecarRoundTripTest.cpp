// Pictures of one base name in different formats (a phone's HEIC, an AVIF and a camera's
// JPEG, all called IMG_0001), exported with their descriptions by prior name and imported
// into an empty catalogue: loose, in one archive, in an archive each, and again over that
// export with Replace. Each comes back with every field of its own, never another's; a
// "Pictures only" export over a described one leaves no sidecar that speaks for its copies;
// an older export, whose sidecar bore the picture's base name, is read as it was meant; a
// picture renamed with its sidecar (under either name) comes back as the catalogue had it; and
// another program's sidecar under either name is read, or left out, and named in the report.

#include "import/ImportDescriptionsFixture.h"
#include "import/ZipTestSupport.h"

#include "../export/ExifToolReadBack.h"
#include "../imaging/LibraryFormatFiles.h"

#include "filecomments/QNImageComments.h"
#include "export/QNExportEngine.h"
#include "model/elements/OtherElement.h"

#include <gtest/gtest.h>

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

using Fields = std::map<std::string, std::string>;

struct Source {
    const char* name;
    const char* encoder; // null: a JPEG saved by Qt, its descriptions in its own XMP
};
const Source kSources[] = {
    {"IMG_0001.heic", "heif-enc"},
    {"IMG_0001.avif", "avifenc"},
    {"IMG_0001.jpg", nullptr},
};

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An XMP file without properties, into which exiv2 writes fields.
void WriteEmptyPacket(const fs::path& path)
{
    WriteBytes(path, "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                     "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"></x:xmpmeta><?xpacket end=\"w\"?>");
}

// A sidecar as the program writes it: it describes the picture file named, which has the author.
std::string ProgramSidecar(const std::string& picture, const std::string& author)
{
    return "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
           "xmlns:qncat='http://ns.qncatalogue.invalid/descriptions/1.0/' qncat:Describes='" +
           picture + "'><dc:creator><rdf:Seq><rdf:li>" + author +
           "</rdf:li></rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>";
}

class SidecarRoundTrip : public ImportDescriptions {
protected:
    void SetUp() override
    {
        ImportDescriptions::SetUp();
        // The sources, each in a folder of its own with fields of its own: the HEIC and the
        // AVIF hold no XMP and take theirs from another program's sidecar beside them.
        int variant = 0;
        for (const Source& s : kSources) {
            ++variant;
            const fs::path folder = File("in/" + std::to_string(variant));
            fs::create_directories(folder);
            const std::string path = (folder / s.name).string();
            if (!s.encoder) {
                ASSERT_TRUE(Pattern(40, 30).save(QString::fromStdString(path), "JPEG"));
                WriteEveryField(path, variant);
            } else {
                std::string why;
                if (!QNLibraryFormatFiles::Encode(Pattern(48, 32 + variant), s.encoder, path, why)) {
                    std::cout << "[ SKIPPED  ] " << s.name << ": " << why << "\n";
                    continue;
                }
                const fs::path sidecar = folder / "IMG_0001.xmp";
                WriteEmptyPacket(sidecar);
                WriteEveryField(sidecar.string(), variant);
            }
            sources.push_back(path);
        }
    }

    // The sources imported into an empty catalogue; the fields of each by its file name.
    std::map<std::string, Fields> CatalogueSources()
    {
        EmptyCatalogue();
        ids.clear();
        for (const std::string& path : sources) {
            Image* image = Import(path);
            EXPECT_TRUE(image) << path;
            if (image)
                ids.push_back(image->GetImageId());
        }
        return Catalogued();
    }

    std::map<std::string, Fields> Catalogued()
    {
        std::map<std::string, Fields> fields;
        for (long id : ids) {
            Image* image = Reloaded(id);
            fields[image->GetRecord()->GetPriorFileName()] = Described(image);
        }
        return fields;
    }

    // The catalogued pictures exported into "out" by prior name; answer is the reply to the
    // question whether to replace what lies there.
    // quiet: the report is to say nothing (else the test reads exporter notes itself).
    void ExportAll(int packaging, bool descriptions, QMessageBox::StandardButton answer = QMessageBox::No,
                   bool quiet = true)
    {
        ImageManager::ResetInstance();
        std::vector<Image*> images;
        for (long id : ids)
            images.push_back(Manager().GetImageById(id));
        QNExportEngine exporter(images);
        exporter.SetTargetFolder(Out().string());
        exporter.SetNamingScheme(QNExportEngine::ByPriorName);
        exporter.SetWithDescriptions(descriptions);
        exporter.SetPackaging(packaging);
        if (exportFormat > 0)
            exporter.SetFormatOption(XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", exportFormat));
        answers = {answer};
        ASSERT_TRUE(exporter.RunExport()) << exporter.LastFailure().toStdString();
        answers.clear();
        exportNotes = exporter.Notes();
        if (quiet) {
            EXPECT_TRUE(exportNotes.isEmpty()) << exportNotes.join("\n").toStdString();
        }
    }

    // Every picture and archive in "out" imported into an empty catalogue, as the user picks
    // them; the fields of each picture by its file name.
    std::map<std::string, Fields> ImportOut() { return ImportFrom(Out()); }

    // The same for the pictures and archives of a folder.
    std::map<std::string, Fields> ImportFrom(const fs::path& folder)
    {
        QStringList listed;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() != ".xmp")
                listed << QString::fromStdString(entry.path().string());
        EmptyCatalogue();
        tray->added.clear();
        EXPECT_TRUE(engine.RunFileImport(listed)) << engine.RunFailures().join("\n").toStdString();
        ids = tray->added;
        return Catalogued();
    }

    fs::path Out(const std::string& name = std::string()) const { return File("out") / name; }

    std::set<std::string> OutFiles() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Out()))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The user removes every picture's authors in the catalogue.
    void RemoveAuthors()
    {
        for (long id : ids) {
            Image* image = Manager().GetImageById(id);
            for (Author* author : image->GetAuthors())
                image->RemoveAuthor(author);
            image->Save();
        }
    }

    bool HasHeicAndJpeg() const
    {
        return sources.size() >= 2 && fs::path(sources.front()).extension() == ".heic";
    }

    std::vector<std::string> sources;
    std::vector<long> ids;
    QStringList exportNotes; // of the last export
    int exportFormat = 0;    // the format option's code the export converts into; 0 for copies
};

} // namespace

TEST_F(SidecarRoundTrip, EachPictureOfOneBaseNameComesBackWithItsOwnFieldsHoweverItWasPackedOrReplaced)
{
    if (!HasHeicAndJpeg())
        GTEST_SKIP() << "no HEIC encoder";
    enum class Replace { None, Described, PicturesOnly };
    struct Case {
        const char* what;
        int packaging;
        Replace replace;
    } cases[] = {
        {"loose", QNExportEngine::SeparateFiles, Replace::None},
        {"one archive", QNExportEngine::OneArchive, Replace::None},
        {"an archive each", QNExportEngine::ArchivePerPicture, Replace::None},
        {"loose, replaced", QNExportEngine::SeparateFiles, Replace::Described},
        {"one archive, replaced", QNExportEngine::OneArchive, Replace::Described},
        {"an archive each, replaced", QNExportEngine::ArchivePerPicture, Replace::Described},
        {"loose, replaced by pictures only", QNExportEngine::SeparateFiles, Replace::PicturesOnly},
        {"an archive each, replaced by pictures only", QNExportEngine::ArchivePerPicture, Replace::PicturesOnly},
    };
    // The sidecar an older export left for the HEIC: the same contents under its base name.
    const std::string older = "IMG_0001.xmp";
    const std::string foreign = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                                "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Out());
        fs::create_directories(Out());
        std::map<std::string, Fields> before = CatalogueSources();
        ASSERT_EQ(before.size(), sources.size());
        // Every picture with every field, each set of its own.
        std::set<Fields> distinct;
        for (const auto& picture : before) {
            EXPECT_EQ(picture.second.size(), 11u) << picture.first;
            distinct.insert(picture.second);
        }
        EXPECT_EQ(distinct.size(), before.size());
        ExportAll(c.packaging, true);

        std::set<std::string> expected;
        for (const std::string& path : sources) {
            const std::string name = fs::path(path).filename().string();
            if (c.packaging == QNExportEngine::ArchivePerPicture) {
                expected.insert(name + ".zip");
                // The sidecar travels in the archive, right after its picture.
                std::vector<std::string> entries{name};
                if (fs::path(name).extension() != ".jpg")
                    entries.push_back(name + ".xmp");
                EXPECT_EQ(EntryNames(Out(name + ".zip").string()), entries);
            } else if (c.packaging == QNExportEngine::SeparateFiles) {
                expected.insert(name);
                if (fs::path(name).extension() != ".jpg")
                    expected.insert(name + ".xmp");
            }
        }
        if (c.packaging == QNExportEngine::OneArchive) {
            expected.insert("export-2025-06-15.zip");
            const std::vector<std::string> entries = EntryNames(Out("export-2025-06-15.zip").string());
            for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
                if (fs::path(entries[i + 1]).extension() == ".xmp") {
                    EXPECT_EQ(entries[i + 1], entries[i] + ".xmp");
                }
            }
            EXPECT_EQ(entries.size(), 2 * sources.size() - 1);
        }
        EXPECT_EQ(OutFiles(), expected);

        if (c.replace != Replace::None) {
            // What an older export left beside the HEIC (a loose file, or beside its archive):
            // its sidecar under the base name, describing it.
            if (c.packaging == QNExportEngine::SeparateFiles) {
                fs::rename(Out("IMG_0001.heic.xmp"), Out(older));
                // Another program's file at a sidecar's name stays.
                WriteBytes(Out("IMG_0001.jpg.xmp"), foreign);
            } else if (c.packaging == QNExportEngine::ArchivePerPicture) {
                const std::vector<long> all = ids;
                ids = {all.front()};
                ExportAll(QNExportEngine::SeparateFiles, true);
                fs::remove(Out("IMG_0001.heic"));
                fs::rename(Out("IMG_0001.heic.xmp"), Out(older));
                ids = all;
            }
            if (c.replace == Replace::Described) {
                // The user removes the authors; the export over the last one says so.
                RemoveAuthors();
                before = Catalogued();
                for (const auto& picture : before)
                    EXPECT_EQ(picture.second.count("author"), 0u) << picture.first;
            }
            ExportAll(c.packaging, c.replace == Replace::Described,
                      c.packaging == QNExportEngine::OneArchive ? QMessageBox::Yes : QMessageBox::YesToAll);
            // The stale sidecars are gone, the new ones in their place.
            EXPECT_FALSE(fs::exists(Out(older)));
            if (c.packaging == QNExportEngine::SeparateFiles) {
                EXPECT_EQ(fs::exists(Out("IMG_0001.heic.xmp")), c.replace == Replace::Described);
                EXPECT_EQ(ReadBytes(Out("IMG_0001.jpg.xmp")), foreign);
            }
        }

        const std::map<std::string, Fields> after = ImportOut();
        ASSERT_EQ(after.size(), before.size());
        for (const auto& picture : before) {
            SCOPED_TRACE(picture.first);
            ASSERT_EQ(after.count(picture.first), 1u);
            const Fields& back = after.at(picture.first);
            if (c.replace == Replace::PicturesOnly && fs::path(picture.first).extension() != ".jpg") {
                // A copy without descriptions of its own, and no sidecar to speak for it.
                for (const char* field : {"author", "distributor", "comment", "other", "person", "location", "event",
                                          "limit"})
                    EXPECT_EQ(back.count(field), 0u) << field << ": " << back.count(field);
            } else {
                // The JPEG's own copy keeps its own XMP when no descriptions are written.
                EXPECT_EQ(back, picture.second);
            }
        }
    }
}

TEST_F(SidecarRoundTrip, AnOlderExportsSidecarUnderTheBaseNameServesThePictureItNames)
{
    if (!HasHeicAndJpeg())
        GTEST_SKIP() << "no HEIC encoder";
    fs::create_directories(Out());
    const std::map<std::string, Fields> before = CatalogueSources();
    // Only the HEIC and the JPEG: the two whose sidecar names once met.
    ids = {ids.front(), ids.back()};
    ExportAll(QNExportEngine::SeparateFiles, true);
    // Older exports named the sidecar after the picture's base name.
    fs::rename(Out("IMG_0001.heic.xmp"), Out("IMG_0001.xmp"));
    ASSERT_NE(ReadBytes(Out("IMG_0001.xmp")).find("IMG_0001.heic"), std::string::npos);
    const std::map<std::string, Fields> after = ImportOut();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after.at("IMG_0001.heic"), before.at("IMG_0001.heic"));
    EXPECT_EQ(after.at("IMG_0001.jpg"), before.at("IMG_0001.jpg"));
}

TEST_F(SidecarRoundTrip, AnArchivesSidecarIsTheEntryRightAfterItsPictureAndNoLargerThanTheReaderTakes)
{
    const auto sidecar = ProgramSidecar;
    const std::string png = ReadBytes(Picture("pattern.png", 40, 30, "PNG"));
    const std::string large = sidecar("big.png", "Large Author") +
                              std::string(QNImageComments::MaxSidecarBytes, ' ');
    struct Case {
        const char* what;
        std::vector<RawEntry> entries;
        std::map<std::string, std::string> authors; // by picture, "" for none
    } cases[] = {
        {"its own, right after it", {{"a.png", png}, {"a.png.xmp", sidecar("a.png", "Own Author")}}, {{"a.png", "Own Author"}}},
        {"in a folder of the archive",
         {{"trip/a.png", png}, {"trip/a.png.xmp", sidecar("a.png", "Own Author")}},
         {{"a.png", "Own Author"}}},
        {"an older export's, under the base name", {{"a.png", png}, {"a.xmp", sidecar("a.png", "Old Author")}}, {{"a.png", "Old Author"}}},
        {"another picture's", {{"a.png", png}, {"b.png", png + " "}, {"a.png.xmp", sidecar("a.png", "Own Author")}},
         {{"a.png", ""}, {"b.png", ""}}},
        {"renamed with its picture, under the whole name", {{"b.png", png}, {"b.png.xmp", sidecar("a.png", "Own Author")}},
         {{"b.png", "Own Author"}}},
        {"renamed with its picture, under the base name", {{"b.png", png}, {"b.xmp", sidecar("a.png", "Own Author")}},
         {{"b.png", "Own Author"}}},
        {"of the same base name, another file's",
         {{"a.png", png}, {"a.xmp", sidecar("a.heic", "Other Author")}},
         {{"a.png", ""}}},
        {"larger than the reader takes", {{"big.png", png}, {"big.png.xmp", large}}, {{"big.png", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyCatalogue();
        const std::string archive = File("in/sidecars.zip").string();
        WriteZip(archive, c.entries);
        tray->added.clear();
        EXPECT_TRUE(engine.RunFileImport({QString::fromStdString(archive)}))
            << engine.RunFailures().join("\n").toStdString();
        ids = tray->added;
        std::map<std::string, std::string> authors;
        for (long id : ids) {
            Image* image = Reloaded(id);
            authors[image->GetRecord()->GetPriorFileName()] =
                image->GetAuthors().empty() ? std::string() : image->GetAuthors().front()->GetName();
        }
        EXPECT_EQ(authors, c.authors);
    }
}

// A JPEG with a comment of length 0 before its metadata (libjpeg steps over it): imported with
// every field, exported with its descriptions and imported again, it comes back the same.
TEST_F(SidecarRoundTrip, AJpegWithAnEmptyLengthCommentComesBackWithItsFields)
{
    const fs::path folder = File("in/short");
    fs::create_directories(folder);
    const std::string path = (folder / "short.jpg").string();
    ASSERT_TRUE(Pattern(40, 30).save(QString::fromStdString(path), "JPEG"));
    WriteEveryField(path, 2);
    std::string bytes = ReadBytes(path);
    bytes.insert(2, std::string("\xFF\xFE\x00\x00", 4));
    WriteBytes(path, bytes);
    sources = {path};
    fs::create_directories(Out());
    const std::map<std::string, Fields> before = CatalogueSources();
    ASSERT_EQ(before.size(), 1u);
    EXPECT_FALSE(before.at("short.jpg").empty());
    std::map<std::string, Fields> plain;
    {
        // The same picture without the comment says the same.
        const std::string same = (folder / "same.jpg").string();
        ASSERT_TRUE(Pattern(40, 30).save(QString::fromStdString(same), "JPEG"));
        WriteEveryField(same, 2);
        sources = {same};
        plain = CatalogueSources();
        sources = {path};
        CatalogueSources();
    }
    EXPECT_EQ(before.at("short.jpg"), plain.at("same.jpg"));
    ExportAll(QNExportEngine::SeparateFiles, true);
    EXPECT_EQ(OutFiles(), std::set<std::string>{"short.jpg"});
    const std::map<std::string, Fields> after = ImportOut();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after.at("short.jpg"), before.at("short.jpg"));
}

// Exported with their descriptions, each picture with its sidecar renamed as photo managers
// rename them (the sidecar under the new whole name, or under the new base name) and imported
// into an empty catalogue: every field as the catalogue had it. The HEIC's and the AVIF's own
// XMP holds what the user removed from the catalogue since (an author, a keyword); the BMP
// holds none.
TEST_F(SidecarRoundTrip, APictureRenamedWithItsSidecarComesBackAsTheCatalogueHadIt)
{
    if (!QNExportTest::HaveExifTool())
        GTEST_SKIP() << "exiftool is not installed";
    const Source pictures[] = {{"IMG_0001.heic", "heif-enc"}, {"IMG_0001.avif", "avifenc"}, {"IMG_0001.bmp", nullptr}};
    sources.clear();
    int variant = 10;
    for (const Source& s : pictures) {
        const fs::path folder = File("in/renamed/" + std::to_string(++variant));
        fs::create_directories(folder);
        const std::string path = (folder / s.name).string();
        const fs::path fields = folder / "fields.xmp";
        WriteEmptyPacket(fields);
        WriteEveryField(fields.string(), variant);
        if (!s.encoder) {
            ASSERT_TRUE(Pattern(40, 30).save(QString::fromStdString(path), "BMP"));
            fs::rename(fields, folder / "IMG_0001.xmp");
        } else {
            std::string why;
            if (!QNLibraryFormatFiles::Encode(Pattern(48, 32 + variant), s.encoder, path, why)) {
                std::cout << "[ SKIPPED  ] " << s.name << ": " << why << "\n";
                continue;
            }
            QNExportTest::ChangeWithExifTool(path, {QStringLiteral("-xmp<=") + QString::fromStdString(fields.string())});
            fs::remove(fields);
        }
        sources.push_back(path);
    }
    fs::create_directories(Out());
    std::map<std::string, Fields> before = CatalogueSources();
    ASSERT_EQ(before.size(), sources.size());
    for (const auto& picture : before)
        ASSERT_EQ(picture.second.size(), 11u) << picture.first;
    // The user removes the authors and a keyword.
    RemoveAuthors();
    for (long id : ids) {
        Image* image = Manager().GetImageById(id);
        ASSERT_FALSE(image->GetOtherElements().empty());
        image->RemoveOtherElement(image->GetOtherElements().front());
        image->Save();
    }
    before = Catalogued();
    // The HEIC and the AVIF copied: their copies keep their own old XMP, and the report says
    // where the catalogue's descriptions are. The BMP (a PNG in the repository) exported as BMP.
    const std::vector<long> all = ids;
    ids.pop_back();
    ExportAll(QNExportEngine::SeparateFiles, true, QMessageBox::No, false);
    EXPECT_EQ(exportNotes.size(), qsizetype(ids.size())) << exportNotes.join("\n").toStdString();
    ids = {all.back()};
    exportFormat = 3;
    ExportAll(QNExportEngine::SeparateFiles, true);
    ids = all;
    std::set<std::string> expected;
    for (const auto& picture : before)
        expected.insert({picture.first, picture.first + ".xmp"});
    ASSERT_EQ(OutFiles(), expected);

    for (const bool wholeName : {true, false}) {
        SCOPED_TRACE(wholeName ? "renamed name.ext.xmp" : "renamed name.xmp");
        const fs::path renamed = File(wholeName ? "renamed-whole" : "renamed-base");
        fs::create_directories(renamed);
        std::map<std::string, std::string> renamedFrom;
        int number = 0;
        for (const auto& picture : before) {
            const std::string extension = fs::path(picture.first).extension().string();
            const std::string stem = "Praha_00" + std::to_string(++number);
            fs::copy_file(Out(picture.first), renamed / (stem + extension));
            fs::copy_file(Out(picture.first + ".xmp"), renamed / (wholeName ? stem + extension + ".xmp" : stem + ".xmp"));
            renamedFrom[stem + extension] = picture.first;
        }
        const std::map<std::string, Fields> after = ImportFrom(renamed);
        ASSERT_EQ(after.size(), before.size());
        for (const auto& picture : after) {
            SCOPED_TRACE(picture.first);
            ASSERT_EQ(renamedFrom.count(picture.first), 1u);
            EXPECT_EQ(picture.second, before.at(renamedFrom.at(picture.first)));
        }
        EXPECT_FALSE(NoteSays("left out")) << engine.RunNotes().join("\n").toStdString();
    }
}

// Another program's sidecar beside a HEIC, a camera RAW and a JPEG that hold no XMP (or a
// camera's rating only), under the picture's whole name or its base name: read, and the report
// names it. Beside a picture whose own XMP describes it it is left out, and so is an exported sidecar of another picture of the same
// base name; the report names both.
TEST_F(SidecarRoundTrip, AnotherProgramsSidecarUnderEitherNameIsReadAndNamedInTheReport)
{
    enum class Kind { Heic, Dng, Jpeg, JpegWithXmp, Camera };
    struct Case {
        Kind kind;
        const char* picture;
        const char* sidecar;
        const char* author; // the author imported
        const char* note;   // what the report says
    } cases[] = {
        {Kind::Heic, "dk.heic", "dk.heic.xmp", "Anna Lind 5", "were read from its sidecar dk.heic.xmp"},
        {Kind::Heic, "dk.heic", "dk.xmp", "Anna Lind 5", "were read from its sidecar dk.xmp"},
        {Kind::Dng, "dk.dng", "dk.dng.xmp", "Anna Lind 5", "were read from its sidecar dk.dng.xmp"},
        {Kind::Dng, "dk.dng", "dk.xmp", "Anna Lind 5", "were read from its sidecar dk.xmp"},
        {Kind::Jpeg, "dk.jpg", "dk.jpg.xmp", "Anna Lind 5", "were read from its sidecar dk.jpg.xmp"},
        {Kind::Jpeg, "dk.jpg", "dk.xmp", "Anna Lind 5", "were read from its sidecar dk.xmp"},
        // Real cameras' JPEGs: one without XMP, one whose XMP holds a rating only.
        {Kind::Camera, "canon-ixus40.jpg", "canon-ixus40.jpg.xmp", "Anna Lind 5",
         "were read from its sidecar canon-ixus40.jpg.xmp"},
        {Kind::Camera, "canon-powershot-sx60hs.jpg", "canon-powershot-sx60hs.xmp", "Anna Lind 5",
         "were read from its sidecar canon-powershot-sx60hs.xmp"},
        {Kind::JpegWithXmp, "own.jpg", "own.jpg.xmp", "Anna Lind 4", "its sidecar own.jpg.xmp, which another program wrote, was left out"},
        {Kind::JpegWithXmp, "own.jpg", "own.xmp", "Anna Lind 4", "its sidecar own.xmp, which another program wrote, was left out"},
        // An export's sidecar of the HEIC beside it.
        {Kind::JpegWithXmp, "own.jpg", "own.xmp", "Anna Lind 4", "its sidecar own.xmp describes another file (own.heic)"},
    };
    int folderNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " beside " + c.sidecar);
        const fs::path folder = File("in/foreign/" + std::to_string(++folderNumber));
        fs::create_directories(folder);
        const std::string path = (folder / c.picture).string();
        switch (c.kind) {
        case Kind::Heic: {
            std::string why;
            if (!QNLibraryFormatFiles::Encode(Pattern(48, 32), "heif-enc", path, why)) {
                std::cout << "[ SKIPPED  ] " << c.picture << ": " << why << "\n";
                continue;
            }
            break;
        }
        case Kind::Dng: ASSERT_TRUE(QNLibraryFormatFiles::WriteDng(path, 64, 48, 32, 24, qRgb(10, 200, 10))); break;
        case Kind::Jpeg: ASSERT_TRUE(Pattern(40, 30).save(QString::fromStdString(path), "JPEG")); break;
        case Kind::JpegWithXmp:
            ASSERT_TRUE(Pattern(40, 30).save(QString::fromStdString(path), "JPEG"));
            WriteEveryField(path, 4);
            break;
        case Kind::Camera: {
            const fs::path sample = fs::path("/work/shared/samples/cameras") / c.picture;
            if (!fs::exists(sample)) {
                std::cout << "[ SKIPPED  ] " << sample << " is not there\n";
                continue;
            }
            fs::copy_file(sample, path);
            break;
        }
        }
        const fs::path sidecar = folder / c.sidecar;
        if (std::string(c.note).find("describes another file") != std::string::npos) {
            WriteBytes(folder / "own.heic", "a picture");
            WriteBytes(sidecar, ProgramSidecar("own.heic", "Heic Author"));
        } else {
            WriteEmptyPacket(sidecar);
            WriteEveryField(sidecar.string(), 5);
        }
        EmptyCatalogue();
        Image* image = Import(path);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->GetAuthors().size(), 1u);
        EXPECT_EQ(image->GetAuthors().front()->GetName(), c.author);
        EXPECT_TRUE(NoteSays(c.note)) << engine.RunNotes().join("\n").toStdString();
    }
}

// An export that replaces a picture removes the sidecars the program wrote that the import
// would read for it: under its whole name whatever picture they describe, under its base name
// when they describe it or a picture of its format no longer beside it. Another program's
// file, and the base-name sidecar of another picture beside it, stay.
TEST_F(SidecarRoundTrip, ReplacingAPictureRemovesTheStaleSidecarsTheImportWouldReadForIt)
{
    if (!HasHeicAndJpeg())
        GTEST_SKIP() << "no HEIC encoder";
    fs::create_directories(Out());
    CatalogueSources();
    ids = {ids.front()}; // the HEIC
    struct Case {
        const char* what;
        const char* name;
        std::string contents;
        bool stays;
    } cases[] = {
        {"the program's, under the whole name, of the picture renamed", "IMG_0001.heic.xmp",
         ProgramSidecar("Praha_001.heic", "Old Author"), false},
        {"the program's, under the base name, of a HEIC no longer beside it", "IMG_0001.xmp",
         ProgramSidecar("Praha_001.heic", "Old Author"), false},
        {"the program's, under the base name, of another picture beside it", "IMG_0001.xmp",
         ProgramSidecar("IMG_0001.png", "Png Author"), true},
        {"another program's, under the whole name", "IMG_0001.heic.xmp",
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta>",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Out());
        fs::create_directories(Out());
        ExportAll(QNExportEngine::SeparateFiles, false);
        WriteBytes(Out("IMG_0001.png"), "another picture");
        WriteBytes(Out(c.name), c.contents);
        ExportAll(QNExportEngine::SeparateFiles, false, QMessageBox::YesToAll);
        EXPECT_EQ(fs::exists(Out(c.name)), c.stays);
        EXPECT_TRUE(fs::exists(Out("IMG_0001.heic")));
    }
}
