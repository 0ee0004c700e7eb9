// Pictures already in the catalogue, or twice in one import: recognised by their content
// hash, asked about before anything goes into the repository, and listed when skipped; the
// hashes every imported picture gets.
#include "import/ImportFixture.h"
#include "import/ZipTestSupport.h"
#include "database/ImageHashEntity.h"
#include "database/sqlite/SQLiteStatement.h"
#include "core/ContentHash.h"
#include "import/ImportRun.h"
#include "import/QNImportEngine.h"
#include "model/exceptions/QNException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace QNImportTest;
namespace fs = std::filesystem;

namespace {

QString Q(const std::string& path) { return QString::fromStdString(path); }

long Count(const std::string& sql)
{
    long n = 0;
    QN::SQLiteStatement::RunText(QN_SQL_SITE(16), sql, [&](const QN::SQLiteRow& row) { n = row.Long(0); });
    return n;
}

class ImportDuplicates : public ImportFixture {
protected:
    long Pictures() { return Count("SELECT COUNT(*) FROM QNImage"); }
    long RepositoryFiles()
    {
        long n = 0;
        for (const auto& e : fs::directory_iterator(File("repository")))
            if (e.is_regular_file())
                ++n;
        return n;
    }
    bool Run(const std::vector<std::string>& paths)
    {
        QStringList list;
        for (const std::string& p : paths)
            list.push_back(Q(p));
        QNImportEngine engine;
        engine.SetWorkerCount(2);
        const bool done = engine.RunFileImport(list);
        failures = engine.RunFailures();
        return done;
    }
    QStringList failures;
};

TEST_F(ImportDuplicates, EveryImportedPictureGetsItsFilesContentHashAndAPerceptualHash)
{
    const std::string a = Picture("a.png", 80, 60);
    ASSERT_TRUE(Run({a}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash WHERE perceptualKnown = 'Y'"), 1);
    std::unique_ptr<ImageHashEntity> hashes(Database::CreateImageHashEntity());
    const std::vector<ContentHashMatch> found = hashes->FindByContent(ContentHash::OfFile(a));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().imageId, tray->added.at(0));
    EXPECT_EQ(hashes->CountWithout(), 0);
    EXPECT_TRUE(duplicateQuestions.empty());
}

// A second import of the same bytes (the same file, or a renamed copy) asks, naming the picture
// already there and when it came in; No skips it and lists it, Yes imports it anyway.
TEST_F(ImportDuplicates, AReimportAsksNamingTheExistingPictureAndSkipsOrImportsAsAnswered)
{
    const std::string a = Picture("a.png", 80, 60);
    const std::string other = Picture("other.png", 81, 60);
    ASSERT_TRUE(Run({a}));
    const long first = tray->added.at(0);
    const std::string renamed = File("in/renamed.png").string();
    fs::copy_file(a, renamed);

    duplicateAnswers = {QMessageBox::No, QMessageBox::Yes};
    ASSERT_TRUE(Run({a, other, renamed}));
    ASSERT_EQ(duplicateQuestions.size(), 2u);
    EXPECT_NE(duplicateQuestions[0].find(a), std::string::npos) << duplicateQuestions[0];
    EXPECT_NE(duplicateQuestions[0].find("picture " + std::to_string(first)), std::string::npos)
        << duplicateQuestions[0];
    EXPECT_NE(duplicateQuestions[0].find("2025-06-15"), std::string::npos) << duplicateQuestions[0];
    EXPECT_NE(duplicateQuestions[1].find(renamed), std::string::npos) << duplicateQuestions[1];
    // The skipped file is listed; other and the renamed copy came in.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].startsWith(Q(a))) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains(QString::number(first))) << failures[0].toStdString();
    EXPECT_EQ(Pictures(), 3);
    EXPECT_EQ(RepositoryFiles(), 3);
    // The list of what was skipped is shown when the run ends.
    ASSERT_FALSE(prompts.empty());
    EXPECT_NE(prompts.back().find(a), std::string::npos) << prompts.back();
}

TEST_F(ImportDuplicates, NoToAllSkipsEveryDuplicateOfARepeatedImportWithoutAskingAgain)
{
    std::vector<std::string> folder;
    for (int i = 0; i < 5; ++i)
        folder.push_back(Picture("p" + std::to_string(i) + ".png", 60 + i, 40));
    ASSERT_TRUE(Run(folder));
    duplicateAnswers = {QMessageBox::NoToAll};
    ASSERT_TRUE(Run(folder));
    EXPECT_EQ(duplicateQuestions.size(), 1u);
    EXPECT_EQ(failures.size(), 5);
    EXPECT_EQ(Pictures(), 5);
    EXPECT_EQ(RepositoryFiles(), 5);
    // Nothing of the skipped pictures was left in the work folder either.
    EXPECT_FALSE(fs::exists(File("repository/.qnimport")) && !fs::is_empty(File("repository/.qnimport")));

    // Yes to All imports them all again with one question.
    duplicateQuestions.clear();
    duplicateAnswers = {QMessageBox::YesToAll};
    ASSERT_TRUE(Run(folder));
    EXPECT_EQ(duplicateQuestions.size(), 1u);
    EXPECT_EQ(Pictures(), 10);
}

// Two entries of one archive with the same bytes, and a listed file that is the same as an
// entry: the later ones are the duplicates.
TEST_F(ImportDuplicates, CopiesInsideOneArchiveAndBetweenAnArchiveAndAFileAreAskedAbout)
{
    const std::string png = Picture("zipped.png", 70, 50);
    const std::string bytes = Slurp(png);
    const std::string different = Slurp(Picture("different.png", 71, 50));
    const std::string archive = File("in/pictures.zip").string();
    WriteZip(archive, {{"one.png", bytes}, {"other.png", different}, {"again/copy.png", bytes}});

    duplicateAnswers = {QMessageBox::No, QMessageBox::No};
    ASSERT_TRUE(Run({archive, png}));
    ASSERT_EQ(duplicateQuestions.size(), 2u);
    EXPECT_NE(duplicateQuestions[0].find("copy.png"), std::string::npos) << duplicateQuestions[0];
    EXPECT_NE(duplicateQuestions[0].find("one.png"), std::string::npos) << duplicateQuestions[0];
    EXPECT_NE(duplicateQuestions[1].find(png), std::string::npos) << duplicateQuestions[1];
    EXPECT_EQ(failures.size(), 2);
    EXPECT_EQ(Pictures(), 2);
    EXPECT_EQ(RepositoryFiles(), 2);
}

// A converted picture is known by the file it came from and by its own file: a copy of either
// (its repository file exported as it is, say) is asked about, naming the picture.
TEST_F(ImportDuplicates, ACopyOfAConvertedPicturesOwnFileIsAskedAboutToo)
{
    Configuration().SetString("ConvertTIFF", "image/png");
    const std::string tiff = Picture("scan.tif", 80, 60, "TIFF");
    ASSERT_TRUE(Run({tiff}));
    const long id = tray->added.at(0);
    const std::string stored = Manager().GetImageById(id)->GetFilePath();
    ASSERT_EQ(fs::path(stored).extension(), ".png");
    const std::string exported = File("in/exported.png").string();
    fs::copy_file(stored, exported);
    const std::string tiffAgain = File("in/scan-again.tif").string();
    fs::copy_file(tiff, tiffAgain);

    duplicateAnswers = {QMessageBox::No, QMessageBox::No};
    ASSERT_TRUE(Run({exported, tiffAgain}));
    ASSERT_EQ(duplicateQuestions.size(), 2u);
    for (const std::string& question : duplicateQuestions)
        EXPECT_NE(question.find("picture " + std::to_string(id)), std::string::npos) << question;
    EXPECT_NE(duplicateQuestions[0].find(exported), std::string::npos) << duplicateQuestions[0];
    EXPECT_EQ(Pictures(), 1);
    std::unique_ptr<ImageHashEntity> hashes(Database::CreateImageHashEntity());
    EXPECT_EQ(hashes->FindByContent(ContentHash::OfFile(stored)).size(), 1u);
}

// A deleted picture is no longer in the catalogue: its file comes in again without a question.
TEST_F(ImportDuplicates, ADeletedPictureIsNoDuplicate)
{
    const std::string a = Picture("a.png", 80, 60);
    ASSERT_TRUE(Run({a}));
    const long id = tray->added.at(0);
    Manager().GetImageById(id);
    Manager().DeleteImage(id, false);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QNImageHash"), 0);
    ASSERT_TRUE(Run({a}));
    EXPECT_TRUE(duplicateQuestions.empty());
    EXPECT_EQ(Pictures(), 1);
}

} // namespace

// A picture that fails at its placement and is answered "go on": the rest of its batch is
// written afterwards without meeting itself, and a later copy of the failed picture's file is
// no duplicate of a picture that never came in. A copy of a placed picture still is.
TEST_F(ImportDuplicates, APictureThatFailedAtItsPlacementIsNoDuplicateAndItsBatchNeverMeetsItself)
{
    const std::string a = Picture("a.png", 70, 50);
    const std::string b = Picture("b.png", 71, 50);
    const std::string c = Picture("c.png", 72, 50);
    const std::string d = Picture("d.png", 73, 50);
    const std::string bAgain = File("in/b-again.png").string();
    const std::string aAgain = File("in/a-again.png").string();
    fs::copy_file(b, bAgain);
    fs::copy_file(a, aAgain);
    // b's journal line cannot be written (a nearly full disk).
    ImportRun::SetPlacementProbe([&](const QString& listed) {
        if (listed == Q(b))
            QN_THROW(250, "cannot write the import journal (No space left on device)");
    });
    answers = {QMessageBox::Yes}; // skip b and go on
    duplicateAnswers = {QMessageBox::No};
    const bool done = Run({a, b, c, d, bAgain, aAgain});
    ImportRun::SetPlacementProbe({});
    EXPECT_FALSE(done); // b was not imported
    // Only the copy of a was asked about; the copy of b came in.
    ASSERT_EQ(duplicateQuestions.size(), 1u) << duplicateQuestions.back();
    EXPECT_NE(duplicateQuestions[0].find("a-again.png"), std::string::npos) << duplicateQuestions[0];
    EXPECT_NE(duplicateQuestions[0].find("a.png"), std::string::npos) << duplicateQuestions[0];
    EXPECT_EQ(Pictures(), 4); // a, c, d and the copy of b
    std::unique_ptr<ImageHashEntity> hashes(Database::CreateImageHashEntity());
    EXPECT_EQ(hashes->FindByContent(ContentHash::OfFile(b)).size(), 1u);
    EXPECT_EQ(hashes->FindByContent(ContentHash::OfFile(c)).size(), 1u);
}
