#ifndef QN_TESTS_COMMANDS_COMMANDSFIXTURE_H
#define QN_TESTS_COMMANDS_COMMANDSFIXTURE_H

// A temporary profile with its catalogue connected and a repository folder, pictures made in
// it (with files), the catalogue read back through the sqlite3 shell, and the main window.

#include "frame/FrameFixture.h"

#include "model/definitions/EnumerationOption.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/records/ImageRecord.h"
#include "model/records/Storage.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "database/Database.h"
#include "system/QNPrompt.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace QNCommandsTest {

namespace fs = std::filesystem;

class CommandsFixture : public QNFrameTest::FrameFixture {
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
        frame.reset();
        ImageManager::ResetInstance();
        FrameFixture::TearDown();
    }

    static ImageManager& Manager() { return ImageManager::Instance(); }
    static QString Label(const char* key) { return QString::fromStdString(XercesLabelFile::Instance().GetLabel(key)); }

    // A stored picture in the repository with a file there; status and the complete mark as
    // given.
    Image* Picture(int status = 0, bool complete = false)
    {
        Image* image = Manager().CreateImage();
        image->GetRecord()->SetFormat(
            XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", 1));
        image->SetStorage(Manager().GetStorageById(1));
        image = Manager().InsertNewImage(image);
        image->GetRecord()->SetStatusLabel(status);
        image->GetRecord()->SetCataloguingComplete(complete);
        image->Save();
        QNTest::WriteFile(image->GetFilePath(), "picture");
        return image;
    }

    Storage* Volume(const std::string& folder)
    {
        fs::create_directories(File(folder));
        Storage* storage = Manager().NewStorage();
        storage->SetPath(File(folder).string());
        storage->SetVolumeName("Holiday disc");
        Manager().SaveStorageIfDirty(storage);
        return storage;
    }

    // A stored picture on the volume whose file there is named name.
    Image* OverspillPicture(Storage* storage, const std::string& name)
    {
        Image* image = Manager().CreateImage();
        image->GetRecord()->SetFormat(
            XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", 1));
        image->GetRecord()->SetOverspillFileName(name);
        image->SetStorage(storage);
        image = Manager().InsertNewImage(image);
        QNTest::WriteFile(fs::path(storage->GetPath()) / name, "picture " + name);
        return image;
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

    std::string StoredStatus(long id) const
    {
        return Sql("SELECT statusLabel FROM QNImage WHERE imageId = " + std::to_string(id) + ";");
    }
    int Rows(const std::string& table) const { return std::stoi(Sql("SELECT COUNT(*) FROM " + table + ";")); }

    // Every question asked while the object lives, answered from the queue (No when empty).
    struct Questions {
        std::vector<QNPrompt::Request> asked;
        std::deque<QMessageBox::StandardButton> answers;
        QNPrompt::ScopedHandler handler{[this](const QNPrompt::Request& r) {
            asked.push_back(r);
            if (answers.empty())
                return r.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
            const QMessageBox::StandardButton a = answers.front();
            answers.pop_front();
            return a;
        }};
    };
};

} // namespace QNCommandsTest

#endif
