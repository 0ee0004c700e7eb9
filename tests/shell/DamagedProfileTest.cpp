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
        EXPECT_EQ(prompts[0].rfind(CriticalText, 0), 0u) << prompts[0];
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
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("QNDataElements.xml"), std::string::npos) << prompts[0];
    EXPECT_NE(prompts[0].find("shipped"), std::string::npos) << prompts[0];
    // Whole again (the start's data upgrade rewrites it with what it adds).
    EXPECT_NE(Read("QNDataElements.xml").find("</DataElements>"), std::string::npos);
    EXPECT_NE(XercesDataElementManager::Instance().CategoryByName("Technical"), nullptr);
    EXPECT_EQ(Read("QNDataElements.xml.damaged"), damaged);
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
    ASSERT_EQ(prompts.size(), 2u);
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
