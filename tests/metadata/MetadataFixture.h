#ifndef QN_TESTS_METADATA_METADATAFIXTURE_H
#define QN_TESTS_METADATA_METADATAFIXTURE_H

// A temporary copy of the shipped profile with a small catalogue as the working folder; the
// stores load from it on first use; the prompt seam records every box and answers questions
// with the answer the test sets. Helpers build an image tray with a chosen selection and a
// metadata explorer over it.
//
// The catalogue: pictures 1, 2 and 3 (PNG, accepted), with
//   1  light 1 (Day),        latitude 48.5, created 2001-05-03 10:20:30
//   2  light 1 (Day),        latitude 48.5, created 2001-06-03 11:20:30
//   3  light 2 (Artificial), latitude 12,   created 2001-04-10, time not set

#include "core/FieldDefinition.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "core/Xerces/XercesConfigurationFile.h"
#include "core/Xerces/XercesDataElementManager.h"
#include "core/Xerces/XercesLabelFile.h"
#include "core/Xerces/XercesUserFile.h"
#include "database/Database.h"
#include "support/TestSupport.h"
#include "tray/QNImageTray.h"
#include "explorer/QNMetadataExplorer.h"
#include "controls/QNPrompt.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace QNMetadataTest {

namespace fs = std::filesystem;

inline void ResetStores()
{
    XercesConfigurationFile::ResetInstance();
    XercesUserFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    XercesDataElementManager::ResetInstance();
}

inline std::string Label(const char* key) { return XercesLabelFile::Instance().GetLabel(key); }
inline QString QLabelText(const char* key) { return QString::fromStdString(Label(key)); }

// Lets posted events (block reloads, tree selection changes, queued signals) arrive.
inline void Pump()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Sets the Active flag of data-element categories (before the tree is built or rebuilt).
inline void SetCategoriesActive(std::initializer_list<const char*> names, bool active)
{
    for (const char* name : names)
        XercesDataElementManager::Instance().CategoryByName(name)->SetActive(active);
}

inline void SetAllCategoriesActive(bool active)
{
    SetCategoriesActive({"Technical", "General", "Group", "Person", "Event", "Location", "Other",
                         "Comment", "Author", "Distributor", "Limit", "Usage"},
                        active);
}

class MetadataFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QNTest::CopyShippedProfile(m_dir.Path());
        QNTest::CreateCatalogue(m_dir / "catalogue.db");
        fs::create_directory(m_dir / "repository");
        m_cwd = std::make_unique<QNTest::ScopedCwd>(m_dir.Path());
        ResetStores();
        m_prompt = std::make_unique<QNPrompt::ScopedHandler>([this](const QNPrompt::Request& r) {
            prompts.push_back(r.text.toStdString());
            if (r.buttons.testFlag(QMessageBox::Yes))
                return answer;
            return QMessageBox::Ok;
        });
    }

    void TearDown() override
    {
        explorer.reset();
        tray.reset();
        if (Database::IsConnected()) {
            ImageManager::ResetInstance();
            Database::Disconnect();
        }
        m_prompt.reset();
        ResetStores();
        m_cwd.reset();
    }

    // The catalogue of the header comment, connected.
    void FillAndConnect()
    {
        Sql("INSERT INTO QNImage (imageId, statusLabel, formatId, lightLabel, latitude, creationDate, "
            "creationTime) VALUES "
            "(1, 1, 2, 1, 48.5, 20010503, 102030), (2, 1, 2, 1, 48.5, 20010603, 112030), "
            "(3, 1, 2, 2, 12, 20010410, 999999);");
        ASSERT_TRUE(Database::Connect());
        ImageManager::ResetInstance();
    }

    Image* Picture(long id) { return ImageManager::Instance().GetImageById(id); }

    // A tray with the pictures, the given ones selected (indexes into ids).
    void MakeTray(const std::vector<long>& ids, const std::vector<int>& selected)
    {
        tray = std::make_unique<QNImageTray>();
        tray->resize(400, 300);
        for (long id : ids)
            tray->AddImageWithThumbnail(Picture(id), false);
        for (int i : selected)
            tray->SetSelected(i, true);
    }

    void Select(const std::vector<int>& selected)
    {
        tray->DeselectAll(false);
        for (int i : selected)
            tray->SetSelected(i, true);
    }

    // The explorer, laid out and refreshed for the tray's selection.
    void MakeExplorer(bool editable = true)
    {
        explorer = std::make_unique<QNMetadataExplorer>();
        explorer->resize(600, 700);
        explorer->show();
        explorer->SetEditable(editable);
        Pump();
        explorer->Refresh();
        Pump();
    }

    // Runs SQL on the catalogue file with the sqlite3 shell and returns what it printed.
    std::string Sql(const std::string& sql) const
    {
        const std::string cmd = "sqlite3 '" + (m_dir / "catalogue.db").string() + "' \"" + sql + "\"";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p))
                out += buf;
            ::pclose(p);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }

    fs::path File(const std::string& name) const { return m_dir / name; }

    std::vector<std::string> prompts;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    std::unique_ptr<QNImageTray> tray;
    std::unique_ptr<QNMetadataExplorer> explorer;

private:
    QNTest::TempDir m_dir;
    std::unique_ptr<QNTest::ScopedCwd> m_cwd;
    std::unique_ptr<QNPrompt::ScopedHandler> m_prompt;
};

} // namespace QNMetadataTest

#endif
