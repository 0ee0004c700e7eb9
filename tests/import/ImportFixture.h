#ifndef QN_TESTS_IMPORT_IMPORTFIXTURE_H
#define QN_TESTS_IMPORT_IMPORTFIXTURE_H

// A temporary profile (see ShellFixture) with the catalogue connected, an empty repository,
// a stand-in for the image tray, and pictures made by the tests.

#include "shell/ShellFixture.h"

#include "model/definitions/EnumerationOption.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/records/ImageRecord.h"
#include "model/records/Storage.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "system/QNPrompt.h"
#include "database/Database.h"
#include "tray/QNImageTrayTarget.h"

#include <QImage>

#include <exiv2/exiv2.hpp>

#include <deque>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace QNImportTest {

namespace fs = std::filesystem;

// Records what the import hands to the tray.
class FakeTray : public QNImageTrayTarget {
public:
    FakeTray() { SetCurrent(this); }
    ~FakeTray() override { SetCurrent(nullptr); }
    void AddImageWithThumbnail(Image* image, bool redraw) override
    {
        added.push_back(image ? image->GetImageId() : -1);
        redraws.push_back(redraw);
    }
    // A batch is recorded, then taken picture by picture as the default does.
    void AddImagesWithThumbnails(const std::vector<Image*>& images, bool redraw) override
    {
        batches.push_back(images.size());
        if (onBatch)
            onBatch(images);
        QNImageTrayTarget::AddImagesWithThumbnails(images, redraw);
    }
    std::vector<long> added;
    std::vector<bool> redraws;
    std::vector<std::size_t> batches;
    std::function<void(const std::vector<Image*>&)> onBatch;
};

// A picture whose pixels differ from their neighbours, so that a wrong copy shows.
inline QImage Pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 37 + 11) % 256, (y * 59 + 7) % 256, (x * 13 + y * 29) % 256));
    return image;
}

// Writes Exif values into a file with exiv2, as a camera would.
inline void SetFileExif(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    for (const auto& kv : values)
        exif[kv.first] = kv.second;
    image->setExifData(exif);
    image->writeMetadata();
}

inline std::string FileExif(const std::string& path, const std::string& key)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    const auto it = image->exifData().findKey(Exiv2::ExifKey(key));
    return it == image->exifData().end() ? std::string() : it->toString();
}

class ImportFixture : public QNShellTest::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        fs::create_directories(File("repository"));
        fs::create_directories(File("in"));
        ASSERT_TRUE(Database::Connect());
        ImageManager::ResetInstance();
        tray = std::make_unique<FakeTray>();
        // Many tests import one picture's bytes several times on purpose: the question about
        // duplicates is answered "Yes to All" unless a test queues its own answers. The
        // questions are kept apart from the other prompts.
        const QString duplicateTitle = QString::fromStdString(
            XercesLabelFile::Instance().GetLabel("UIDialogImportDuplicateTitle"));
        m_otherPrompts = QNPrompt::SetHandler([this, duplicateTitle](const QNPrompt::Request& r) {
            if (r.caption != duplicateTitle)
                return m_otherPrompts(r);
            duplicateQuestions.push_back(r.text.toStdString());
            if (duplicateAnswers.empty())
                return QMessageBox::YesToAll;
            const QMessageBox::StandardButton a = duplicateAnswers.front();
            duplicateAnswers.pop_front();
            return a;
        });
    }

    void TearDown() override
    {
        QNPrompt::SetHandler(m_otherPrompts);
        tray.reset();
        ImageManager::ResetInstance();
        ShellFixture::TearDown();
    }

    static ImageManager& Manager() { return ImageManager::Instance(); }
    static XercesConfigurationFile& Configuration() { return XercesConfigurationFile::Instance(); }
    static EnumerationOption* Format(int code)
    {
        return XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", code);
    }

    // A picture file in the input folder, saved by Qt in the format its name says.
    std::string Picture(const std::string& name, int w = 64, int h = 48, const char* format = nullptr)
    {
        const std::string path = File("in/" + name).string();
        EXPECT_TRUE(Pattern(w, h).save(QString::fromStdString(path), format)) << path;
        return path;
    }

    // The picture as the catalogue holds it, read afresh.
    Image* Reloaded(long id)
    {
        ImageManager::ResetInstance();
        return Manager().GetImageById(id);
    }

    // The files below a folder of the profile, relative to it.
    std::set<std::string> FilesIn(const std::string& folder) const
    {
        std::set<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(File(folder)))
            if (!e.is_directory())
                files.insert(fs::relative(e.path(), File(folder)).string());
        return files;
    }

    std::unique_ptr<FakeTray> tray;
    std::deque<QMessageBox::StandardButton> duplicateAnswers;
    std::vector<std::string> duplicateQuestions;

private:
    QNPrompt::Handler m_otherPrompts;
};

} // namespace QNImportTest

#endif
