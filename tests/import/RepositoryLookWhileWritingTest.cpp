// The look at the repository after an unclean end runs while the user catalogues: what it
// judged from its listing and the catalogue as read is looked at again before a file moves,
// so that nothing written meanwhile (an import, a save, a delete) is taken for nobody's.
#include "import/ImportFixture.h"
#include "import/QNImportEngine.h"
#include "import/RepositorySetAside.h"
#include "model/records/ImageRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using namespace QNImportTest;
using QNTest::ReadFile;
namespace fs = std::filesystem;

namespace {

class RepositoryLookWhileWriting : public ImportFixture {
protected:
    void TearDown() override
    {
        RepositorySetAside::SetBeforeMovesProbe({});
        ImportFixture::TearDown();
    }
    long Import(const std::string& path)
    {
        QNImportEngine engine;
        EXPECT_TRUE(engine.RunFileImport({QString::fromStdString(path)}));
        return tray->added.empty() ? -1 : tray->added.back();
    }
    void Leftover(const std::string& name, const std::string& bytes = "left by a run that died")
    {
        std::ofstream(File("repository/" + name)) << bytes;
    }
    std::vector<std::string> SetAsideNames(const RepositorySetAside::Waiting& waiting)
    {
        std::vector<std::string> names;
        for (const std::string& file : waiting.files)
            names.push_back(fs::path(file).filename().string());
        return names;
    }
};

} // namespace

// Between the look's judgement and its moves: a picture imported under the id of a file left
// over (the import sets that file aside itself and places its own), a leftover deleted, one
// written again, a picture's field changed. Only the leftovers nobody touched move, and the
// imported picture keeps its file.
TEST_F(RepositoryLookWhileWriting, WritesMadeDuringTheLookAreKeptAndOnlyUntouchedLeftoversMove)
{
    const long first = Import(Picture("first.png"));
    ASSERT_EQ(first, 1);
    const long next = first + 1;
    const std::string reused = "image" + std::to_string(next) + ".png";
    struct Case {
        const char* name;
        const char* during; // what happens to it while the look runs
        bool movedByLook;
        bool inPlace;
    };
    const std::vector<Case> cases = {
        {"image900.png", "nothing", true, false},
        {"image901.png", "deleted", false, false},
        {"image902.png", "written again", false, true},
        {"image903_preview.jpg", "nothing", true, false},
    };
    Leftover(reused);
    for (const Case& c : cases)
        Leftover(c.name);
    // Older than the look by more than a tick of the clock that stamps files.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    long imported = -1;
    RepositorySetAside::SetBeforeMovesProbe([&] {
        imported = Import(Picture("during.png", 50, 40));
        Manager().GetImageById(first)->GetRecord()->SetCataloguingComplete(true);
        fs::remove(File("repository/image901.png"));
        Leftover("image902.png", "the user's own bytes");
    });
    RepositorySetAside::Options options;
    options.checkIdentity = true;
    options.changedSince = RepositorySetAside::SinceNewestImport;
    const RepositorySetAside::Waiting waiting = RepositorySetAside::Run(File("repository").string(), options);

    ASSERT_EQ(imported, next);
    const std::string importedFile = Reloaded(imported)->GetFilePath();
    EXPECT_EQ(fs::path(importedFile).filename().string(), reused);
    EXPECT_NE(ReadFile(importedFile), "left by a run that died");
    EXPECT_TRUE(Reloaded(first)->GetRecord()->GetCataloguingComplete());
    EXPECT_EQ(ReadFile(File("repository/image902.png").string()), "the user's own bytes");
    // The leftover under the imported picture's name went aside with the import's own move.
    std::vector<std::string> expected = {reused};
    for (const Case& c : cases) {
        EXPECT_EQ(fs::exists(File(std::string("repository/") + c.name)), c.inPlace) << c.name << ": " << c.during;
        if (c.movedByLook)
            expected.push_back(c.name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SetAsideNames(waiting), expected);
    EXPECT_TRUE(waiting.entries.empty());
}

// A file changed after writes were let go is this run's (an import placing a new picture's
// file before its entry is written): it stays, while a leftover from before goes aside.
TEST_F(RepositoryLookWhileWriting, AFileWrittenAfterWritesWereLetGoIsNeverSetAside)
{
    Leftover("image800.png");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    RepositorySetAside::Options options;
    options.checkIdentity = true;
    options.ownFrom = RepositorySetAside::Now();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    Leftover("image801.png", "placed by an import whose entry is not written yet");
    const RepositorySetAside::Waiting waiting = RepositorySetAside::Run(File("repository").string(), options);
    EXPECT_EQ(SetAsideNames(waiting), std::vector<std::string>{"image800.png"});
    EXPECT_TRUE(fs::exists(File("repository/image801.png")));
}
