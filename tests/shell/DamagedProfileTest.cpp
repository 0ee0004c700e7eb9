// A profile file that cannot be read ends the start with a message that names the file and
// says what to do; a file the program owns can be put back from the shipped profile.

#include "ShellFixture.h"

#include "app/QNDamagedProfileFile.h"
#include "app/QNGuardedApplication.h"
#include "model/exceptions/QNException.h"

#include <cstdlib>
#include <stdexcept>

namespace {

using QNShellTest::ShellFixture;
namespace fs = std::filesystem;

const char* const CriticalText = "Failed to load critical files. Application can not start.";

// QN_SHIPPED for the test's lifetime (the launcher sets it for the program).
class ScopedShipped {
public:
    explicit ScopedShipped(const std::string& folder) { ::setenv("QN_SHIPPED", folder.c_str(), 1); }
    ~ScopedShipped() { ::unsetenv("QN_SHIPPED"); }
};

class DamagedProfileTest : public ShellFixture {};

std::string HalfOf(const std::string& text) { return text.substr(0, text.size() / 2); }

TEST_F(DamagedProfileTest, ADamagedFileEndsTheStartWithAMessageThatNamesIt)
{
    struct Case {
        const char* file;
        bool empty; // else cut in half
    };
    const Case cases[] = {
        {"QNDataElements.xml", true},
        {"QNDataElements.xml", false},
        {"QNConfiguration.xml", true},
        {"QNElementCollection.xml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.empty ? " empty" : " cut"));
        const std::string saved = Read(c.file);
        Write(c.file, c.empty ? std::string() : HalfOf(saved));
        QNShellTest::ResetStores();
        prompts.clear();

        bool started = true;
        EXPECT_NO_THROW(started = Start());
        EXPECT_FALSE(started);
        ASSERT_EQ(prompts.size(), 1u);
        // What is wrong leads; the fixed text follows.
        EXPECT_EQ(prompts[0].rfind("The file ", 0), 0u) << prompts[0];
        EXPECT_NE(prompts[0].find(CriticalText), std::string::npos) << prompts[0];
        EXPECT_NE(prompts[0].find(c.file), std::string::npos) << prompts[0];
        // What to do, not only what failed.
        EXPECT_NE(prompts[0].find("copy"), std::string::npos) << prompts[0];
        EXPECT_FALSE(Database::IsConnected());
        Exit();
        EXPECT_FALSE(fs::exists(File("backup1.db")));
        Write(c.file, saved);
    }
}

TEST_F(DamagedProfileTest, TheShippedCopyOfAFileTheProgramOwnsIsPutBackOnYes)
{
    const ScopedShipped shipped(QNTest::ShippedProfileDir().string());
    const std::string damaged = HalfOf(Read("QNDataElements.xml"));
    Write("QNDataElements.xml", damaged);
    QNShellTest::ResetStores();
    answers = {QMessageBox::Yes};

    ASSERT_TRUE(Start());
    // The question, then what was kept of the damaged file.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[0].find("QNDataElements.xml"), std::string::npos) << prompts[0];
    EXPECT_NE(prompts[0].find("shipped"), std::string::npos) << prompts[0];
    EXPECT_NE(prompts[1].find("Kept from the damaged file"), std::string::npos) << prompts[1];
    // Whole again (the start's data upgrade rewrites it with what it adds).
    EXPECT_NE(Read("QNDataElements.xml").find("</DataElements>"), std::string::npos);
    EXPECT_NE(XercesDataElementManager::Instance().CategoryByName("Technical"), nullptr);
    EXPECT_EQ(Read("QNDataElements.xml.damaged"), damaged);
}

// The user's choices in the data-element file (the first-run wizard's fields and languages)
// survive the repair as far as the damaged file can be read.
TEST_F(DamagedProfileTest, PuttingBackTheDataElementFileKeepsTheChoicesThatCanBeRead)
{
    const ScopedShipped shipped(QNTest::ShippedProfileDir().string());
    // As the wizard leaves them: a field and a category off, German by default, English off,
    // French on, and a language the catalogue brought in.
    {
        ASSERT_TRUE(Start());
        XercesDataElementManager& elements = XercesDataElementManager::Instance();
        elements.FieldByKey("Person", "MetadataPersonTitle")->SetActive(false);
        elements.CategoryByName("Event")->SetActive(false);
        elements.LanguageByLocale("en")->SetActive(false);
        elements.LanguageByLocale("de")->SetActive(true);
        elements.LanguageByLocale("fr")->SetActive(true);
        ASSERT_TRUE(elements.AddLanguage(901, "gsw", false));
        elements.LanguageByLocale("gsw")->SetActive(true);
        elements.Save();
        XercesConfigurationFile::Instance().SetString("DefaultLocale", "de");
        Exit();
    }
    const std::string chosen = Read("QNDataElements.xml");
    struct Case {
        const char* name;
        size_t cut;
        bool languagesRead;
    };
    const Case cases[] = {
        {"cut in the countries", chosen.find("<Country ", chosen.find("<Countries")) + 200, true},
        {"cut after the person fields", chosen.find("MetadataCategoryEvent") - 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exit();
        Write("QNDataElements.xml", chosen.substr(0, c.cut));
        fs::remove(File("QNDataElements.xml.damaged"));
        QNShellTest::ResetStores();
        prompts.clear();
        answers = {QMessageBox::Yes, QMessageBox::Ok};

        ASSERT_TRUE(Start());
        ASSERT_EQ(prompts.size(), 2u);
        EXPECT_NE(prompts[0].find("are kept"), std::string::npos) << prompts[0];
        EXPECT_NE(prompts[1].find("QNDataElements.xml"), std::string::npos) << prompts[1];
        EXPECT_NE(prompts[1].find("Kept from the damaged file"), std::string::npos) << prompts[1];
        EXPECT_EQ(prompts[1].find("could not all be read") == std::string::npos, c.languagesRead) << prompts[1];
        // As the next start reads it.
        Exit();
        QNShellTest::ResetStores();
        XercesDataElementManager& elements = XercesDataElementManager::Instance();
        EXPECT_FALSE(elements.FieldByKey("Person", "MetadataPersonTitle")->IsActive());
        EXPECT_TRUE(elements.FieldByKey("Person", "MetadataPersonName")->IsActive());
        // Past the cut of the second case: as shipped.
        EXPECT_EQ(elements.CategoryByName("Event")->IsActive(), !c.languagesRead);
        EXPECT_TRUE(elements.LanguageByLocale("de")->IsActive()); // the default language
        EXPECT_EQ(elements.LanguageByLocale("fr")->IsActive(), c.languagesRead);
        EXPECT_EQ(elements.LanguageByLocale("en")->IsActive(), !c.languagesRead);
        EXPECT_EQ(elements.LanguageByLocale("gsw") != elements.DefaultLanguage(), c.languagesRead);
        EXPECT_EQ(Read("QNDataElements.xml.damaged"), chosen.substr(0, c.cut));
    }
}

// The configuration and user files are put back with every value read whole from the damaged
// file; a configuration that no longer says where the catalogue and its backups are is not.
TEST_F(DamagedProfileTest, PuttingBackASettingsFileKeepsTheValuesThatCanBeRead)
{
    const ScopedShipped shipped(QNTest::ShippedProfileDir().string());
    Edit("QNUser.xml", "<UpdateCheckInterval>15</UpdateCheckInterval>", "<UpdateCheckInterval>30</UpdateCheckInterval>");
    Edit("QNConfiguration.xml", "<SlideshowDelay>5</SlideshowDelay>", "<SlideshowDelay>9</SlideshowDelay>");
    struct Case {
        const char* file;
        const char* cutAfter; // the text kept ends with it, and a part of the next line
        bool offered;
    };
    const Case cases[] = {
        {"QNUser.xml", "</Integers>", true},
        {"QNConfiguration.xml", "</BackupPath2>", true},
        {"QNConfiguration.xml", "</RepositoryPath>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " cut after " + c.cutAfter);
        const std::string saved = Read(c.file);
        const size_t at = saved.find(c.cutAfter);
        ASSERT_NE(at, std::string::npos);
        const std::string cut = saved.substr(0, at + std::string(c.cutAfter).size() + 9);
        Write(c.file, cut);
        fs::remove(File(std::string(c.file) + ".damaged"));
        QNShellTest::ResetStores();
        prompts.clear();
        answers = {QMessageBox::Yes, QMessageBox::Ok};
        bool yesOffered = false;
        onPrompt = [&](const QNPrompt::Request& r) { yesOffered = yesOffered || r.buttons.testFlag(QMessageBox::Yes); };

        EXPECT_EQ(Start(), c.offered);
        onPrompt = nullptr;
        EXPECT_EQ(yesOffered, c.offered);
        ASSERT_FALSE(prompts.empty());
        EXPECT_NE(prompts[0].find(c.file), std::string::npos) << prompts[0];
        if (!c.offered) {
            EXPECT_EQ(prompts.size(), 1u);
            EXPECT_NE(prompts[0].find("Strings/DatabasePath"), std::string::npos) << prompts[0];
            EXPECT_EQ(Read(c.file), cut);
            Exit();
            Write(c.file, saved);
            continue;
        }
        ASSERT_EQ(prompts.size(), 2u);
        EXPECT_NE(prompts[1].find("Kept from the damaged file"), std::string::npos) << prompts[1];
        EXPECT_EQ(Read(std::string(c.file) + ".damaged"), cut);
        Exit();
        QNShellTest::ResetStores();
        if (std::string(c.file) == "QNUser.xml") {
            EXPECT_NE(prompts[1].find("Booleans/UpdateCheck"), std::string::npos) << prompts[1];
            EXPECT_EQ(XercesUserFile::Instance().GetInt("UpdateCheckInterval"), 30);
            EXPECT_FALSE(XercesUserFile::Instance().GetBool("UpdateCheck"));
        } else {
            EXPECT_EQ(XercesConfigurationFile::Instance().GetInt("SlideshowDelay"), 9);
            EXPECT_EQ(XercesConfigurationFile::Instance().GetString("DatabasePath"), "catalogue.db");
            EXPECT_FALSE(XercesConfigurationFile::Instance().GetBool("FirstRun"));
        }
    }
}

TEST_F(DamagedProfileTest, NoMeansNoStartAndTheFileAsFound)
{
    const ScopedShipped shipped(QNTest::ShippedProfileDir().string());
    Write("QNDataElements.xml", std::string());
    QNShellTest::ResetStores();
    answers = {QMessageBox::No};

    EXPECT_FALSE(Start());
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_EQ(Read("QNDataElements.xml"), std::string());
    EXPECT_FALSE(fs::exists(File("QNDataElements.xml.damaged")));
}

TEST_F(DamagedProfileTest, TheUsersOwnFilesAreNeverReplaced)
{
    const ScopedShipped shipped(QNTest::ShippedProfileDir().string());
    for (const char* file : {"QNConfiguration.xml", "QNElementCollection.xml"}) {
        SCOPED_TRACE(file);
        const std::string saved = Read(file);
        Write(file, "<Broken>");
        QNShellTest::ResetStores();
        prompts.clear();
        onPrompt = [](const QNPrompt::Request& r) { EXPECT_FALSE(r.buttons.testFlag(QMessageBox::Yes)); };

        EXPECT_FALSE(Start());
        EXPECT_EQ(prompts.size(), 1u);
        EXPECT_EQ(Read(file), "<Broken>");
        EXPECT_FALSE(fs::exists(File(std::string(file) + ".damaged")));
        Exit();
        Write(file, saved);
    }
}

TEST_F(DamagedProfileTest, AShippedCopyThatFailsTooIsNotPutBackAgain)
{
    QNTest::TempDir bad;
    QNTest::CopyShippedProfile(bad.Path());
    QNTest::WriteFile(bad / "QNDataElements.xml", "<broken");
    const ScopedShipped shipped(bad.Path().string());
    Write("QNDataElements.xml", std::string());
    QNShellTest::ResetStores();
    answers = {QMessageBox::Yes, QMessageBox::Yes};

    EXPECT_FALSE(Start());
    // The question, what was kept of the damaged file (nothing), and the end.
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[2].find("Put back"), std::string::npos) << prompts[2];
    // The first damaged file stays kept.
    EXPECT_EQ(Read("QNDataElements.xml.damaged"), std::string());
}

TEST_F(DamagedProfileTest, WhatStartUpOrExitThrowsIsShownNotLetThrough)
{
    using Stage = QNGuardedApplication::Stage;
    const std::function<bool()> throwers[] = {
        [] () -> bool { throw QNException(64, __FILE__, __LINE__, "broken step"); },
        [] () -> bool { throw std::runtime_error("broken step"); },
    };
    for (Stage stage : {Stage::Start, Stage::Exit}) {
        for (const auto& step : throwers) {
            prompts.clear();
            bool result = true;
            EXPECT_NO_THROW(result = QNGuardedApplication::Guard(stage, step));
            EXPECT_FALSE(result);
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_NE(prompts[0].find("broken step"), std::string::npos) << prompts[0];
        }
    }
    EXPECT_TRUE(QNGuardedApplication::Guard(Stage::Start, [] { return true; }));
}

} // namespace
