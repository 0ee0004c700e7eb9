// The file of a deleted picture that could not be removed then, met under a new picture's
// name: removed now, never offered back as a picture of its own.

#include "ImportFixture.h"

#include "files/QNLeftoverJournal.h"
#include "import/QNImportEngine.h"
#include "import/RepositorySetAside.h"

namespace {

using QNImportTest::ImportFixture;
namespace fs = std::filesystem;

class ImportKeptRemoval : public ImportFixture {
protected:
    void TearDown() override
    {
        QNLeftoverJournal::SetPath(std::string());
        ImportFixture::TearDown();
    }
};

TEST_F(ImportKeptRemoval, ADeletedPicturesFileIsRemovedNotSetAside)
{
    QNLeftoverJournal::SetPath(File("leftovers").string());
    const fs::path stale = File("repository") / "image1.png";
    QNTest::WriteFile(stale, "the file of a deleted picture");
    QNLeftoverJournal::NoteRemovalAfterCommit(stale.string());
    QNLeftoverJournal::KeepRemoval(stale.string());

    QNImportEngine engine;
    const std::string fresh = Picture("fresh.png");
    ASSERT_TRUE(engine.ImportFile(QString::fromStdString(fresh))) << engine.LastFailure().toStdString();
    EXPECT_EQ(QNTest::ReadFile(stale), QNTest::ReadFile(fresh));
    EXPECT_TRUE(RepositorySetAside::Pending(File("repository").string()).files.empty());
    EXPECT_FALSE(QNLeftoverJournal::IsKeptRemoval(stale.string()));
}

} // namespace
