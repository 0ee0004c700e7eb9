/*
 * Gives a search test a throwaway environment and the helpers to work the search rows. SetUp
 * builds the folder and the database, then hooks the fixture into the settings reader, message
 * boxes, debug output and found-images handler, which are shared by the whole program. While a
 * test runs, the hooks fill prompts, handedOver and debug and take replies from answers. TearDown
 * takes them out again, because they capture the fixture's address. The row helpers build on each
 * other: FillRow finds an item by its definition and selects it through Choose.
 */
#ifndef QN_TESTS_SEARCHUI_SEARCHUIFIXTURE_H
#define QN_TESTS_SEARCHUI_SEARCHUIFIXTURE_H

// Each test works in a fresh copy of the shipped profile (the working folder while it runs)
// with a small catalogue connected, the stores loaded afresh, the message boxes answered by
// the test and the last search and the found-images hand-over reset.
//
// The catalogue: pictures 1, 2, 3 accepted, 4 new.
//   1 camera "Canon", width 800, in group Holiday
//   2 camera "Nikon", width 1024, an other element seen "car"
//   3 nothing known
//   4 (new) camera "Canon"
// Groups: Holiday {1}, Work {}.

#include "model/exceptions/DebugSink.h"
#include "model/definitions/FieldDefinition.h"
#include "core/ImageManager.h"
#include "model/search/Search.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesSearchFile.h"
#include "database/Database.h"
#include "support/TestSupport.h"
#include "system/QNPrompt.h"
#include "search/QNSearchSheet.h"
#include "search/QNSearchTermList.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SearchUiTest {

namespace fs = std::filesystem;

// The QNOtherElement row names no picture: its elementId 1 leads through QNElement to picture 2. A
// statusLabel of 1 stands for accepted, 0 for new.
inline const char* const kCatalogue = R"SQL(
INSERT INTO QNImage (imageId, statusLabel, camera, width) VALUES (1, 1, 'Canon', 800);
INSERT INTO QNImage (imageId, statusLabel, camera, width) VALUES (2, 1, 'Nikon', 1024);
INSERT INTO QNImage (imageId, statusLabel) VALUES (3, 1);
INSERT INTO QNImage (imageId, statusLabel, camera) VALUES (4, 0, 'Canon');
INSERT INTO QNGroup (groupId, name) VALUES (1, 'Holiday'), (2, 'Work');
INSERT INTO QNGroupImageLink (groupId, imageId) VALUES (1, 1);
INSERT INTO QNElement (elementId, imageId, type) VALUES (1, 2, 3);
INSERT INTO QNOtherElement (elementId, languageLabel, seen) VALUES (1, 40, 'car');
)SQL";

inline void ResetStores()
{
    XercesConfigurationFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    XercesDataElementManager::ResetInstance();
    XercesSearchFile::ResetInstance();
}

inline std::string Label(const char* key)
{
    return XercesLabelFile::Instance().GetLabel(key);
}

class SearchUiFixture : public ::testing::Test {
protected:
    struct Prompt {
        std::string text;
        std::string caption;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    void SetUp() override
    {
        QNTest::CopyShippedProfile(m_dir.Path());
        const fs::path catalogue = m_dir / "catalogue.db";
        QNTest::CreateCatalogue(catalogue);
        QNTest::WriteFile(m_dir / "fixture.sql", kCatalogue);
        const std::string fill = "sqlite3 '" + catalogue.string() + "' < '" + (m_dir / "fixture.sql").string() + "'";
        // Needs the sqlite3 command line tool. The single quotes keep a path with blanks in one
        // piece. If filling fails, the ASSERT leaves SetUp and GoogleTest skips the test body but
        // still runs TearDown.
        ASSERT_EQ(std::system(fill.c_str()), 0);

        // The folder changes before the stores are reset, so whatever they load from the working
        // folder afterwards comes from the copied profile.
        m_cwd = std::make_unique<QNTest::ScopedCwd>(m_dir.Path());
        ResetStores();
        m_settings["DatabasePath"] = catalogue.string();
        m_settings["BackupPath1"] = (m_dir / "backup1.db").string();
        m_settings["BackupPath2"] = (m_dir / "backup2.db").string();
        // A key that is not in the map reads as an empty string. The map is read at each call, so
        // a test run sees the paths set just above.
        Database::SetSettingReader([this](const std::string& key) {
            auto it = m_settings.find(key);
            return it == m_settings.end() ? std::string() : it->second;
        });
        ASSERT_TRUE(Database::Connect());
        ImageManager::ResetInstance();

        m_prompt = std::make_unique<QNPrompt::ScopedHandler>([this](const QNPrompt::Request& r) {
            prompts.push_back({r.text.toStdString(), r.caption.toStdString(), r.icon, r.buttons});
            // With no answer queued, a box that offers Ok gets Ok and others get No, so an
            // unexpected Yes/No question is declined.
            if (answers.empty())
                return r.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
            const QMessageBox::StandardButton a = answers.front();
            answers.pop_front();
            return a;
        });
        m_oldSink = QN::SetDebugSink([this](const std::string& line) { debug.push_back(line); });
        Search::SetLastSearch(Search());
        m_oldHandler = QNSearchSheet::SetFoundImagesHandler([this](const std::vector<long>& ids) {
            handedOver.push_back(ids);
        });
    }

    void TearDown() override
    {
        QNSearchSheet::SetFoundImagesHandler(m_oldHandler);
        Search::SetLastSearch(Search());
        QN::SetDebugSink(m_oldSink);
        m_prompt.reset();
        ImageManager::ResetInstance();
        // The check lets TearDown run as well when connecting failed or the connection is already
        // closed.
        if (Database::IsConnected())
            Database::Disconnect();
        Database::SetSettingReader({});
        // Resets the stores while the working folder is still the temporary one, so no instance
        // loaded from this profile reaches the next test.
        ResetStores();
        m_cwd.reset();
    }

    fs::path SearchFilePath() const { return m_dir / "QNSearch.xml"; }
    std::string SearchFileText() const { return QNTest::ReadFile(SearchFilePath()); }

    // The texts of the boxes shown so far.
    std::vector<std::string> PromptTexts() const
    {
        std::vector<std::string> texts;
        for (const Prompt& p : prompts)
            texts.push_back(p.text);
        return texts;
    }

    std::vector<Prompt> prompts;
    // Used from the front, one for each box, in the order in which the boxes appear.
    std::deque<QMessageBox::StandardButton> answers;
    // One inner list for each hand-over, so the outer size counts the calls of the handler.
    std::vector<std::vector<long>> handedOver;
    std::vector<std::string> debug;

private:
    // Declared first and so destroyed last: m_cwd, if still set, goes before the folder does.
    QNTest::TempDir m_dir;
    std::unique_ptr<QNTest::ScopedCwd> m_cwd;
    std::map<std::string, std::string> m_settings;
    std::unique_ptr<QNPrompt::ScopedHandler> m_prompt;
    QNSearchSheet::FoundImagesHandler m_oldHandler;
    QN::DebugSinkFunction m_oldSink;
};

// A user's choice in a combo: selects the item and sends the choice notice.
inline void Choose(QComboBox* combo, int index)
{
    // setCurrentIndex does not send activated, which Qt keeps for choices by the user, so Choose
    // emits it itself. A failed ASSERT leaves only this function and the caller goes on. An index
    // of -1 from a lookup that found nothing fails here.
    ASSERT_NE(combo, nullptr);
    ASSERT_GE(index, 0);
    ASSERT_LT(index, combo->count());
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

inline FieldDefinition* ItemDefinition(QComboBox* combo, int index)
{
    // The combo items carry the address of their definition as an integer. An item without data
    // gives null.
    return reinterpret_cast<FieldDefinition*>(combo->itemData(index).value<quintptr>());
}

inline int IndexOfDefinition(QComboBox* combo, const FieldDefinition* definition)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (ItemDefinition(combo, i) == definition)
            return i;
    }
    return -1;
}

// Fills row i as a user would: category, field (none for the Group category), condition
// code and, when given, a typed value.
inline void FillRow(QNSearchTermList& list, int row, const std::string& category,
                    const std::string& fieldKey, int condition, const char* value = nullptr)
{
    // The order matters: each choice sends its notice before the next combo is fetched from the
    // list and searched. An empty fieldKey, a negative condition or a null value skips its step.
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    Choose(list.CategoryCombo(row), IndexOfDefinition(list.CategoryCombo(row), d.CategoryByName(category)));
    if (!fieldKey.empty())
        Choose(list.FieldCombo(row), IndexOfDefinition(list.FieldCombo(row), d.FieldByKey(category, fieldKey)));
    if (condition >= 0)
        Choose(list.OperatorCombo(row), list.OperatorCombo(row)->findData(condition));
    if (value)
        list.ValueCombo(row)->setEditText(QString::fromUtf8(value));
}

} // namespace SearchUiTest

#endif
