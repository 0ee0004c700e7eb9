/*
 * Gives export tests one path from a file on disk to an exported copy. A test makes a picture,
 * CatalogueFile imports it, Describe or Forget changes its catalogue entry and saves it, and
 * Export runs the engine on it and hands that engine back so its notes can be checked. Describe
 * writes its texts under the language that SetUp looks up, so it depends on SetUp having
 * succeeded. Two free functions supply permission bits for comparing file modes.
 */
#ifndef QN_TESTS_EXPORT_DESCRIPTIONSFIXTURE_H
#define QN_TESTS_EXPORT_DESCRIPTIONSFIXTURE_H

// Pictures catalogued from files the tests made, described in the catalogue, exported with or
// without descriptions and read back with exiftool.

#include "export/ExifToolReadBack.h"
#include "export/ExportFixture.h"

#include "export/QNExportEngine.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/elements/CommentElement.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/records/Author.h"
#include "model/records/Limit.h"
#include "xml/XercesDataElementManager.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace QNExportTest {

using QNImportTest::SetFileExif;

// The mode a file gets when it is created with 0666 under the process's umask: a mask of 022 gives
// 0644, a mask of 077 gives 0600.
inline mode_t UsualMode()
{
    // umask can be read only by setting it, so a temporary 022 goes in and the next call puts the
    // old mask back; without that, files created later in the process would get the wrong mode.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

inline mode_t ModeOf(const std::string& path)
{
    // Zeroed because a failed EXPECT does not return: if stat fails, the result is 0 and not
    // garbage.
    struct stat st{};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Drops the file type and keeps the permission, setuid, setgid and sticky bits: 0100644
    // becomes 0644.
    return st.st_mode & 07777;
}

class ExportDescriptions : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        // GTEST_SKIP returns from SetUp at once, so the test body does not run and the language
        // stays null.
        if (!HaveExifTool())
            GTEST_SKIP() << "exiftool is not installed (Debian: libimage-exiftool-perl); it reads the exports back";
        en = XercesDataElementManager::Instance().LanguageByLocale("en");
        ASSERT_TRUE(en);
    }

    // A catalogued picture from a file the test has made.
    Image* CatalogueFile(const std::string& path)
    {
        QNImportEngine engine;
        // EXPECT, since ASSERT cannot be used in a function that returns a value; callers check
        // the pointer for null instead.
        EXPECT_TRUE(engine.ImportFile(QString::fromStdString(path))) << engine.LastFailure().toStdString();
        return tray->added.empty() ? nullptr : Manager().GetImageById(tray->added.back());
    }

    // The catalogue's descriptions of a picture: its authors, a caption, keywords, a location
    // and a copyright notice.
    void Describe(Image* image, const std::vector<std::string>& authors, const std::string& caption,
                  const std::vector<std::string>& keywords = {}, const std::string& location = {},
                  const std::string& copyright = {})
    {
        // A failed ASSERT here leaves only Describe, before its Save; the calling test carries on.
        for (const std::string& name : authors) {
            Author values;
            values.SetName(name);
            Author* author = Manager().InsertAuthor(values);
            ASSERT_TRUE(author);
            ASSERT_TRUE(image->AddAuthor(author));
        }
        // An empty text means no such element is added, so a test describes just what it passes.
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
        // Format 0 leaves the engine's own format setting untouched; other numbers are turned into
        // an option by Format.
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
        // Rationals are written as fractions: 56/10 is f/5.6, and 48/1 30/1 0/1 is 48 degrees 30
        // minutes, or 48.5 north.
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

} // namespace QNExportTest

#endif
