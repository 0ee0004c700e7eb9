#ifndef QN_TESTS_TRAY_TRAYFIXTURE_H
#define QN_TESTS_TRAY_TRAYFIXTURE_H

// A temporary profile with its catalogue connected and a repository folder; pictures made in it
// with a JPEG file of one colour and its stored thumbnail; a tray of a given client size, alone
// or inside the main window's views.

#include "frame/FrameFixture.h"

#include "model/values/DateTime.h"
#include "model/definitions/EnumerationOption.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/records/ImageRecord.h"
#include "model/records/Storage.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "database/Database.h"
#include "text/LabelFormatter.h"
#include "tray/QNImageTray.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace QNTrayTest {

namespace fs = std::filesystem;

class TrayFixture : public QNFrameTest::FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        fs::create_directories(File("repository"));
        ASSERT_TRUE(Database::Connect());
        ImageManager::ResetInstance();
    }

    void TearDown() override
    {
        tray.reset();
        frame.reset();
        QNImageTray::StopFolderWatcher();
        QNImageTray::StopThumbnailLoader();
        ImageManager::ResetInstance();
        FrameFixture::TearDown();
    }

    static ImageManager& Manager() { return ImageManager::Instance(); }
    static QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

    // Writes a picture file of one colour (JPEG, quality high enough to keep the colour).
    static void WritePicture(const std::string& path, QSize size, QColor colour)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG", 95)) << path;
    }

    // A stored picture in the repository with its file and thumbnail; status and creation date
    // as given.
    Image* Picture(int status = 1, QSize size = QSize(150, 100), QColor colour = Qt::red,
                   const DateTime& created = DateTime())
    {
        Image* image = Manager().CreateImage();
        image->GetRecord()->SetFormat(
            XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", 1));
        image->SetStorage(Manager().GetStorageById(1));
        image = Manager().InsertNewImage(image);
        image->GetRecord()->SetStatusLabel(status);
        image->GetRecord()->SetCreationDateTime(created);
        WritePicture(image->GetFilePath(), size, colour);
        EXPECT_TRUE(QNImageTray::StoreThumbnailFromFile(image));
        image->Save();
        return image;
    }

    std::vector<Image*> Pictures(int count, int status = 1)
    {
        std::vector<Image*> images;
        for (int i = 0; i < count; ++i)
            images.push_back(Picture(status));
        return images;
    }

    // A tray alone whose client area is w x h (the frame and the scroll bar come on top).
    QNImageTray& MakeTray(int w, int h)
    {
        tray = std::make_unique<QNImageTray>();
        tray->resize(w, h);
        tray->show();
        const QSize extra(tray->width() - tray->viewport()->width(), tray->height() - tray->viewport()->height());
        tray->resize(w + extra.width(), h + extra.height());
        QCoreApplication::processEvents();
        EXPECT_EQ(tray->ClientWidth(), w);
        EXPECT_EQ(tray->ClientHeight(), h);
        return *tray;
    }

    // Appends the pictures on the user-interface thread (as the import does).
    static void Add(QNImageTray& t, const std::vector<Image*>& images)
    {
        for (Image* image : images)
            t.AddImageWithThumbnail(image, false);
        t.LayoutTray(false);
    }

    // Waits (bounded) until the loader has ended and its posted repaints arrived.
    static bool WaitForLoader(QNImageTray& t, size_t repaints)
    {
        return QTest::qWaitFor([&] { return !QNImageTray::IsLoaderRunning() && t.RepaintLog().size() >= repaints; },
                               10000);
    }

    // Runs statements on the catalogue file through the sqlite3 shell; its output.
    std::string Sql(const std::string& statements) const
    {
        const fs::path script = File("statements.sql");
        QNTest::WriteFile(script, statements + "\n");
        const std::string command = "sqlite3 '" + File("catalogue.db").string() + "' < '" + script.string() + "'";
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe))
                output += buffer;
            ::pclose(pipe);
        }
        while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
            output.pop_back();
        return output;
    }

    // The tray's client area as painted.
    static QImage Render(QNImageTray& t)
    {
        QImage image(t.ClientWidth(), t.ClientHeight(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        t.DrawTray(painter);
        return image;
    }

    std::unique_ptr<QNImageTray> tray;
};

} // namespace QNTrayTest

#endif
