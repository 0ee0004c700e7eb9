// What an exported copy says about its picture, read back by exiftool (an independent reader,
// with the MWG's rules where asked): with "Pictures only" nothing of the catalogue's data and
// nothing of the source file's old texts; with descriptions the catalogue's values in XMP, IIM
// and the Exif texts, a fresh IPTC digest, IIM within its lengths, the location's parts in their
// fields and every creator; a converted copy keeps the camera's Exif, a copy of the picture's
// own file keeps its maker notes; copies and sidecars get the usual mode; a text that cannot
// be written is refused with its reason.

#include "export/ExportFixture.h"

#include "export/QNExportEngine.h"
#include "imaging/JpegSegmentList.h"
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

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HaveExifTool()
{
    return !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty();
}

// Runs exiftool with the arguments and the file; its output as text.
std::string RunExifTool(QStringList arguments, const std::string& path)
{
    QProcess process;
    arguments << QStringLiteral("--") << QString::fromStdString(path);
    process.start(QStringLiteral("exiftool"), arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << "exiftool did not finish";
    return QString::fromUtf8(process.readAllStandardOutput()).toStdString();
}

// exiftool's reading of a file: "group:tag" (or the bare tag name with the MWG's composite
// reading) to the value as text, list items joined with "|".
std::map<std::string, std::string> ExifTool(const std::string& path, bool mwg = false)
{
    QStringList arguments{QStringLiteral("-json"), QStringLiteral("-a")};
    if (mwg)
        arguments << QStringLiteral("-use") << QStringLiteral("MWG") << QStringLiteral("-MWG:all")
                  << QStringLiteral("-Warning");
    else
        arguments << QStringLiteral("-G1");
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(RunExifTool(arguments, path)));
    std::map<std::string, std::string> tags;
    if (!json.isArray() || json.array().isEmpty())
        return tags;
    const QJsonObject object = json.array().first().toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::string text;
        if (it.value().isArray()) {
            for (const QJsonValue& item : it.value().toArray())
                text += (text.empty() ? "" : "|") + item.toVariant().toString().toStdString();
        } else {
            text = it.value().toVariant().toString().toStdString();
        }
        tags[it.key().toStdString()] = text;
    }
    return tags;
}

// Every value exiftool reads, one text (to look for a word anywhere in the file).
std::string EverythingIn(const std::string& path)
{
    return RunExifTool({QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-b"), QStringLiteral("-All")}, path) +
           RunExifTool({QStringLiteral("-a"), QStringLiteral("-G1"), QStringLiteral("-s")}, path);
}

std::string Get(const std::map<std::string, std::string>& tags, const std::string& key)
{
    const auto it = tags.find(key);
    return it == tags.end() ? std::string("<none>") : it->second;
}

mode_t UsualMode()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

class ExportDescriptions : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        if (!HaveExifTool())
            GTEST_SKIP() << "exiftool is not installed (Debian: libimage-exiftool-perl); it reads the exports back";
        en = XercesDataElementManager::Instance().LanguageByLocale("en");
        ASSERT_TRUE(en);
    }

    // A catalogued picture from a file the test has made.
    Image* CatalogueFile(const std::string& path)
    {
        QNImportEngine engine;
        EXPECT_TRUE(engine.ImportFile(QString::fromStdString(path))) << engine.LastFailure().toStdString();
        return tray->added.empty() ? nullptr : Manager().GetImageById(tray->added.back());
    }

    // The catalogue's descriptions of a picture: its authors, a caption, keywords, a location
    // and a copyright notice.
    void Describe(Image* image, const std::vector<std::string>& authors, const std::string& caption,
                  const std::vector<std::string>& keywords = {}, const std::string& location = {},
                  const std::string& copyright = {})
    {
        for (const std::string& name : authors) {
            Author values;
            values.SetName(name);
            Author* author = Manager().InsertAuthor(values);
            ASSERT_TRUE(author);
            ASSERT_TRUE(image->AddAuthor(author));
        }
        if (!caption.empty()) {
            CommentElement comment;
            comment.AddLanguage(en);
            comment.SetCommentText(en, caption);
            image->AddOrUpdateCommentElement(comment, nullptr);
        }
        for (const std::string& keyword : keywords) {
            OtherElement other;
            other.AddLanguage(en);
            other.SetSeen(en, keyword);
            image->AddOrUpdateOtherElement(other, nullptr);
        }
        if (!location.empty()) {
            LocationElement place;
            place.AddLanguage(en);
            place.SetSeen(en, location);
            image->AddOrUpdateLocationElement(place, nullptr);
        }
        if (!copyright.empty()) {
            Limit limit;
            limit.SetTypeLabel(XercesDataElementManager::Instance().OptionByCode("MetadataLimitType", 1));
            limit.SetDescription(copyright);
            image->AddLimit(limit);
        }
        image->Save();
    }

    // The user removes the authors, places, captions and keywords the import took from the file.
    static void Forget(Image* image)
    {
        for (Author* author : image->GetAuthors())
            image->RemoveAuthor(author);
        for (LocationElement* place : image->GetLocationElements())
            image->RemoveLocationElement(place);
        for (CommentElement* comment : image->GetCommentElements())
            image->RemoveCommentElement(comment);
        for (OtherElement* keyword : image->GetOtherElements())
            image->RemoveOtherElement(keyword);
        image->Save();
        EXPECT_TRUE(image->GetAuthors().empty());
    }

    // One picture exported into "out"; the engine for its notes.
    std::unique_ptr<QNExportEngine> Export(Image* image, bool descriptions, int format = 0, int widthLimit = -1)
    {
        auto engine = std::make_unique<QNExportEngine>(std::vector<Image*>{image});
        engine->SetTargetFolder(Out());
        engine->SetWithDescriptions(descriptions);
        if (format)
            engine->SetFormatOption(Format(format));
        engine->SetWidthLimit(widthLimit);
        EXPECT_TRUE(engine->RunExport()) << engine->LastFailure().toStdString();
        return engine;
    }

    // A JPEG as a camera leaves it: make, model, exposure, GPS, Canon maker notes (exiv2 writes
    // them as the camera would) and an author in Exif.
    std::string CameraJpeg(const std::string& name, const std::string& artist)
    {
        const std::string path = Picture(name, 64, 48, "JPEG");
        SetFileExif(path, {{"Exif.Image.Make", "Canon"},
                           {"Exif.Image.Model", "Canon EOS 300D DIGITAL"},
                           {"Exif.Image.Artist", artist},
                           {"Exif.Photo.ExposureTime", "1/250"},
                           {"Exif.Photo.FNumber", "56/10"},
                           {"Exif.Canon.OwnerName", "Owner of the camera"},
                           {"Exif.Canon.FirmwareVersion", "Firmware Version 1.1.1"},
                           {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                           {"Exif.GPSInfo.GPSLatitude", "48/1 30/1 0/1"},
                           {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                           {"Exif.GPSInfo.GPSLongitude", "11/1 0/1 0/1"}});
        return path;
    }

    LanguageDefinition* en = nullptr;
};

TEST_F(ExportDescriptions, PicturesOnlyCarryNoneOfTheCataloguesDescriptions)
{
    Image* image = Catalogued("plain.jpg");
    ASSERT_TRUE(image);
    Describe(image, {"Ann Author"}, "A caption that stays home", {"secret keyword"}, "Hidden Place", "(c) Ann");
    const std::string repository = ReadBytes(image->GetFilePath());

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
        fs::remove_all(Out());
        fs::create_directories(Out());
        const auto engine = Export(image, false, c.format, c.widthLimit);
        EXPECT_TRUE(engine->Notes().isEmpty()) << engine->Notes().join("\n").toStdString();
        const std::string out = Out(std::string(c.file).replace(0, 5, Id(image)));
        ASSERT_TRUE(fs::exists(out)) << out;
        EXPECT_EQ(OutFiles().size(), 1u); // no sidecar
        if (c.format == 0 && c.widthLimit < 0) {
            EXPECT_EQ(ReadBytes(out), repository);
        }
        const std::string everything = EverythingIn(out);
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
    SetFileExif(source, {{"Exif.Image.Make", "Nikon"},
                         {"Exif.Image.Model", "D70"},
                         {"Exif.Photo.ExposureTime", "1/125"},
                         {"Exif.Photo.LensModel", "A lens of 50 mm"},
                         {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                         {"Exif.GPSInfo.GPSLatitude", "52/1 31/1 0/1"},
                         {"Exif.GPSInfo.GPSLongitudeRef", "E"},
                         {"Exif.GPSInfo.GPSLongitude", "13/1 24/1 0/1"},
                         {"Exif.Image.Artist", "Removed Author"}});
    RunExifTool({QStringLiteral("-overwrite_original"), QStringLiteral("-PNG:Author=Removed Author"),
                 QStringLiteral("-PNG:Comment=Removed Place"), QStringLiteral("-XMP-dc:Creator=Removed Author"),
                 QStringLiteral("-XMP-iptcCore:Location=Removed Place"),
                 QStringLiteral("-XMP-exif:GPSLatitude=10.5"), QStringLiteral("-XMP-exif:GPSLatitudeRef=S")},
                source);
    ASSERT_NE(EverythingIn(source).find("Removed Place"), std::string::npos);
    Image* image = CatalogueFile(source);
    ASSERT_TRUE(image);
    ASSERT_NE(EverythingIn(image->GetFilePath()).find("Removed Author"), std::string::npos);
    // The user removes the author and the place the import took from the file.
    Forget(image);

    for (bool descriptions : {false, true}) {
        if (descriptions)
            Describe(image, {"Current Author"}, "Current caption");
        for (const auto& c : std::vector<std::pair<int, int>>{{1, -1}, {2, 40}, {4, -1}}) { // JPEG, scaled PNG, TIFF
            SCOPED_TRACE(std::to_string(c.first) + (descriptions ? " with descriptions" : " pictures only"));
            fs::remove_all(Out());
            fs::create_directories(Out());
            const auto engine = Export(image, descriptions, c.first, c.second);
            EXPECT_TRUE(engine->Notes().isEmpty()) << engine->Notes().join("\n").toStdString();
            ASSERT_EQ(OutFiles().size(), 1u);
            const std::string out = Out(*OutFiles().begin());
            const std::string everything = EverythingIn(out);
            EXPECT_EQ(everything.find("Removed"), std::string::npos) << everything;
            const auto tags = ExifTool(out);
            EXPECT_EQ(Get(tags, "IFD0:Make"), "Nikon");
            EXPECT_EQ(Get(tags, "IFD0:Model"), "D70");
            EXPECT_EQ(Get(tags, "ExifIFD:ExposureTime"), "1/125");
            EXPECT_EQ(Get(tags, "ExifIFD:LensModel"), "A lens of 50 mm");
            EXPECT_EQ(Get(tags, "GPS:GPSLatitudeRef"), "North");
            EXPECT_NE(Get(tags, "GPS:GPSLatitude"), "<none>");
            EXPECT_EQ(Get(tags, "XMP-exif:GPSLatitude"), "<none>");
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
    const std::string after = JpegSegmentList::ExifSegment(out);
    ASSERT_EQ(before.size(), after.size());

    const auto tags = ExifTool(out);
    EXPECT_EQ(Get(tags, "IFD0:Artist"), "Ann; Bob");
    EXPECT_EQ(Get(tags, "XMP-dc:Creator"), "Ann|Bob");
    EXPECT_EQ(Get(tags, "IPTC:By-line"), "Ann|Bob");
    EXPECT_EQ(Get(tags, "IPTC:Caption-Abstract"), "New caption");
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

TEST_F(ExportDescriptions, EveryDescribedFormatReadsWithoutWarningsAndWithAFreshDigest)
{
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
        exif.emplace_back("Exif.Photo.UserComment", "charset=Ascii A note of the camera");
        SetFileExif(source, exif);
        Image* image = CatalogueFile(source);
        ASSERT_TRUE(image);
        for (bool descriptions : {false, true}) {
            for (int format : {1, 2, 4}) {
                SCOPED_TRACE(std::to_string(format) + (descriptions ? " with descriptions" : ""));
                fs::remove_all(Out());
                fs::create_directories(Out());
                const auto engine = Export(image, descriptions, format, 48);
                ASSERT_EQ(OutFiles().size(), 1u);
                const std::string out = Out(*OutFiles().begin());
                const auto tags = ExifTool(out);
                EXPECT_EQ(Get(tags, "ExifTool:Warning"), "<none>");
                EXPECT_EQ(Get(tags, "IFD0:Make"), m.make);
                const std::string notes = RunExifTool({QStringLiteral("-MakerNotes:all"), QStringLiteral("-s")}, out);
                const std::string before = RunExifTool({QStringLiteral("-MakerNotes:all"), QStringLiteral("-s")}, image->GetFilePath());
                // exiv2 writes these makers' notes into every new file: they come whole.
                ASSERT_FALSE(before.empty());
                EXPECT_EQ(notes, before);
            }
        }
    }
}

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
        EXPECT_EQ(Get(tags, "File:ExifByteOrder").substr(0, 3), std::string(c.order) == "II" ? "Lit" : "Big");
        EXPECT_EQ(Get(tags, "IFD0:Artist"), c.expected);
        EXPECT_EQ(Get(tags, "IFD0:Copyright"), ""); // the catalogue has none now
        EXPECT_EQ(Get(tags, "IFD0:Make"), "Maker");
        EXPECT_EQ(Get(tags, "ExifTool:Warning"), "<none>");
        EXPECT_EQ(JpegSegmentList::ExifSegment(out).size(), JpegSegmentList::ExifSegment(image->GetFilePath()).size());
        EXPECT_EQ(Get(ExifTool(out, true), "Creator"), c.newArtist);
    }
}

TEST_F(ExportDescriptions, IimStaysWithinItsLengthsAndTheLocationGoesIntoItsFields)
{
    Image* image = Catalogued("long.jpg");
    ASSERT_TRUE(image);
    const std::string longName = std::string(31, 'n') + "ä Schröder"; // the 32nd byte in the middle of "ä"
    std::string caption;
    for (int i = 0; i < 1100; ++i)
        caption += "ä"; // 2,200 bytes
    const std::string keyword = std::string(63, 'k') + "é"; // 65 bytes
    Describe(image, {longName}, caption, {keyword}, "Eiffel Tower, Paris, Île-de-France, France");
    Export(image, true, 1);
    const std::string out = Out(Id(image) + ".jpg");
    const auto tags = ExifTool(out);
    // Each dataset cut at a character's end within its length; XMP holds the whole text.
    EXPECT_EQ(Get(tags, "IPTC:By-line"), std::string(31, 'n'));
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
    EXPECT_EQ(Get(mwg, "Creator"), longName);
    EXPECT_EQ(Get(mwg, "Description"), caption);
    EXPECT_EQ(Get(mwg, "Warning"), "<none>");
}

TEST_F(ExportDescriptions, CommentElementsGoOutAsTitleHeadlineAndCaptionByTheirPlaces)
{
    struct Case {
        std::vector<std::string> comments;
        const char* title;
        const char* headline;
        const char* caption;
    } cases[] = {
        {{"Only a caption"}, "<none>", "<none>", "Only a caption"},
        {{"A headline", "A caption"}, "<none>", "A headline", "A caption"},
        {{"A title", "A headline", "A caption"}, "A title", "A headline", "A caption"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comments.size());
        Image* image = Catalogued("comments" + std::to_string(n++) + ".jpg");
        ASSERT_TRUE(image);
        for (const std::string& text : c.comments)
            Describe(image, {}, text);
        fs::remove_all(Out());
        fs::create_directories(Out());
        Export(image, true);
        const auto tags = ExifTool(Out(Id(image) + ".jpg"));
        EXPECT_EQ(Get(tags, "XMP-dc:Title"), c.title);
        EXPECT_EQ(Get(tags, "IPTC:ObjectName"), c.title);
        EXPECT_EQ(Get(tags, "XMP-photoshop:Headline"), c.headline);
        EXPECT_EQ(Get(tags, "IPTC:Headline"), c.headline);
        EXPECT_EQ(Get(tags, "XMP-dc:Description"), c.caption);
        EXPECT_EQ(Get(tags, "IPTC:Caption-Abstract"), c.caption);
    }
}

TEST_F(ExportDescriptions, ASidecarHasTheUsualModeAndIsWellFormed)
{
    Image* image = Catalogued("side.jpg");
    ASSERT_TRUE(image);
    Describe(image, {"Ann", "Bob"}, "Sidecar caption");
    const auto engine = Export(image, true, 3);
    EXPECT_TRUE(engine->Notes().isEmpty()) << engine->Notes().join("\n").toStdString();
    const std::string sidecar = Out(Id(image) + ".xmp");
    ASSERT_TRUE(fs::exists(sidecar));
    EXPECT_EQ(ModeOf(sidecar), UsualMode());
    EXPECT_EQ(ModeOf(Out(Id(image) + ".bmp")), UsualMode());
    const auto tags = ExifTool(sidecar);
    EXPECT_EQ(Get(tags, "XMP-dc:Creator"), "Ann|Bob");
    EXPECT_EQ(Get(tags, "XMP-dc:Description"), "Sidecar caption");
    EXPECT_EQ(Get(tags, "ExifTool:Error"), "<none>");
}

TEST_F(ExportDescriptions, ATextThatCannotBeWrittenIsRefusedWithItsReason)
{
    struct Case {
        const char* what;
        std::string keyword;
        const char* reason;
    } cases[] = {
        {"invalid UTF-8", "bad \xC3( byte", "not valid UTF-8"},
        {"a surrogate", "half \xED\xA0\x80 pair", "not valid UTF-8"},
        {"U+FFFE", "not \xEF\xBF\xBE a character", "U+FFFE"},
        {"U+FFFF", "not \xEF\xBF\xBF a character", "U+FFFF"},
        {"a control character", "bell \x07 rings", "U+0007"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image* image = Catalogued("bad" + std::to_string(n++) + ".jpg");
        ASSERT_TRUE(image);
        Describe(image, {"Ann"}, "Caption", {c.keyword});
        for (int format : {0, 3}) { // the copy itself, a sidecar
            fs::remove_all(Out());
            fs::create_directories(Out());
            const std::string repository = ReadBytes(image->GetFilePath());
            const auto engine = Export(image, true, format);
            ASSERT_EQ(engine->Notes().size(), 1);
            const std::string note = engine->Notes().front().toStdString();
            EXPECT_NE(note.find("could not be written"), std::string::npos) << note;
            EXPECT_NE(note.find("keyword"), std::string::npos) << note;
            EXPECT_NE(note.find(c.reason), std::string::npos) << note;
            // The picture went, as it was; no sidecar, no empty packet.
            EXPECT_EQ(OutFiles().size(), 1u);
            if (format == 0) {
                EXPECT_EQ(ReadBytes(Out(Id(image) + ".jpg")), repository);
            }
            EXPECT_FALSE(fs::exists(Out(Id(image) + ".xmp")));
        }
    }
}

} // namespace
