// Import: the room left on the repository's volume is looked at first (below 100 MiB the user
// is asked), then the import window runs; from the main menu the import runs in check mode.

#include "commands/CommandsFixture.h"

#include "commands/QNCommandIds.h"
#include "system/QNDiskSpace.h"
#include "frame/QNModeView.h"
#include "frame/QNModeViewCommands.h"

#include <QMessageBox>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using QNCommandsTest::CommandsFixture;

class ImportCommandTest : public CommandsFixture {
protected:
    // The import window stands in: it records the modes it ran in.
    void SetUp() override
    {
        CommandsFixture::SetUp();
        m_previous = QNModeViewCommands::SetImportRunner([this](QWidget* owner) {
            runs.push_back(frame && frame->GetCurrentView() ? frame->GetCurrentView()->Mode() : -1);
            owners.push_back(owner);
        });
    }
    void TearDown() override
    {
        QNModeViewCommands::SetImportRunner(std::move(m_previous));
        CommandsFixture::TearDown();
    }

    std::vector<int> runs;
    std::vector<QWidget*> owners;

private:
    QNModeViewCommands::ImportRunner m_previous;
};

TEST_F(ImportCommandTest, AsksBelowTheLowDiskThresholdOnly)
{
    struct Case {
        std::optional<std::uint64_t> available;
        bool asks;
    };
    const Case cases[] = {
        {104857600, false},  // exactly the threshold
        {104857599, true},   // one byte less
        {0, true},
        {std::uint64_t(1) << 40, false},
        {std::nullopt, false},  // a query that fails warns of nothing
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        QNDiskSpace::ScopedHandler space([&](const std::string& path) {
            paths.push_back(path);
            return c.available;
        });
        Questions questions;
        questions.answers = {QMessageBox::Yes};
        runs.clear();
        EXPECT_TRUE(QNModeViewCommands::Import(nullptr));
        EXPECT_EQ(questions.asked.size(), c.asks ? 1u : 0u) << (c.available ? *c.available : -1);
        if (c.asks) {
            EXPECT_EQ(questions.asked[0].text, Label("UIDialogImportLowDiskSpace"));
            EXPECT_EQ(questions.asked[0].caption, Label("UIDialogConfirmation"));
            EXPECT_EQ(questions.asked[0].icon, QMessageBox::Question);
        }
        EXPECT_EQ(runs.size(), 1u);  // Yes (or no question) goes on to the import
    }
    // The volume asked about is the repository's.
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths[0], XercesConfigurationFile::Instance().GetString("RepositoryPath"));
}

TEST_F(ImportCommandTest, NoToTheLowDiskQuestionStopsTheImport)
{
    QNDiskSpace::ScopedHandler space([](const std::string&) { return std::optional<std::uint64_t>(1000); });
    Questions questions;
    questions.answers = {QMessageBox::No};
    EXPECT_FALSE(QNModeViewCommands::Import(nullptr));
    EXPECT_EQ(questions.asked.size(), 1u);
    EXPECT_TRUE(runs.empty());
}

TEST_F(ImportCommandTest, TheSystemsAnswerForARealFolderAndAMissingOne)
{
    const std::optional<std::uint64_t> here = QNDiskSpace::AvailableBytes(File("repository").string());
    ASSERT_TRUE(here.has_value());
    EXPECT_GT(*here, 0u);
    EXPECT_FALSE(QNDiskSpace::AvailableBytes(File("no/such/folder").string()).has_value());
    EXPECT_FALSE(QNDiskSpace::AvailableBytes("").has_value());
}

TEST_F(ImportCommandTest, ImportRunsInCheckModeFromTheMainMenuAndTheCheckView)
{
    QNDiskSpace::ScopedHandler space([](const std::string&) { return std::optional<std::uint64_t>(std::uint64_t(1) << 40); });
    MakeFrame();
    ASSERT_EQ(frame->CurrentMode(), 1);
    EXPECT_TRUE(frame->QueryCommand(QNCommand::Import).IsEnabled());
    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Import));
    EXPECT_TRUE(runs.empty());  // the main menu only switches and posts
    Settle();
    EXPECT_EQ(frame->CurrentMode(), 2);
    EXPECT_EQ(runs, std::vector<int>{2});
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(owners[0], frame.get());  // the main window is the import window's parent

    EXPECT_TRUE(frame->ExecuteCommand(QNCommand::Import));
    EXPECT_EQ(runs, (std::vector<int>{2, 2}));

    // Without an import window the command is disabled everywhere.
    QNModeViewCommands::ImportRunner runner = QNModeViewCommands::SetImportRunner({});
    EXPECT_FALSE(frame->QueryCommand(QNCommand::Import).IsEnabled());
    Switch(1);
    EXPECT_FALSE(frame->QueryCommand(QNCommand::Import).IsEnabled());
    QNModeViewCommands::SetImportRunner(std::move(runner));
}

} // namespace
