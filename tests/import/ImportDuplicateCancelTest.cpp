// Cancel at the question about a duplicate: the import stops before that picture, what came in
// before it stays, nothing after it is written, and the end is told as a stop, not a failure.
#include "import/ImportFixture.h"
#include "database/sqlite/SQLiteStatement.h"
#include "import/QNImportEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace QNImportTest;
namespace fs = std::filesystem;

namespace {

long Pictures()
{
    long n = 0;
    QN::SQLiteStatement::RunText(QN_SQL_SITE(16), "SELECT COUNT(*) FROM QNImage",
                                 [&](const QN::SQLiteRow& row) { n = row.Long(0); });
    return n;
}

class ImportDuplicateCancel : public ImportFixture {
protected:
    bool Run(const std::vector<std::string>& paths)
    {
        QStringList list;
        for (const std::string& p : paths)
            list.push_back(QString::fromStdString(p));
        QNImportEngine engine;
        engine.SetWorkerCount(2);
        return engine.RunFileImport(list);
    }
};

TEST_F(ImportDuplicateCancel, CancelStopsBeforeTheDuplicateAndKeepsWhatCameIn)
{
    const std::string a = Picture("a.png", 80, 60);
    ASSERT_TRUE(Run({a}));
    ASSERT_EQ(Pictures(), 1);

    const std::string b = Picture("b.png", 81, 60);
    const std::string copy = File("in/copy.png").string();
    fs::copy_file(a, copy);
    const std::string c = Picture("c.png", 82, 60);
    prompts.clear();
    duplicateAnswers = {QMessageBox::Cancel};
    EXPECT_FALSE(Run({b, copy, c}));
    EXPECT_EQ(duplicateQuestions.size(), 1u);
    // b came in before the question; the copy and c did not.
    EXPECT_EQ(Pictures(), 2);
    // Told once, as a stop naming the file, with the files not imported; never asked to skip.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("stopped"), std::string::npos) << prompts[0];
    EXPECT_NE(prompts[0].find(copy), std::string::npos) << prompts[0];
    EXPECT_NE(prompts[0].find(c), std::string::npos) << prompts[0];
    EXPECT_EQ(prompts[0].find("could not be imported"), std::string::npos) << prompts[0];
}

// The question offers Cancel, and a box closed without a button (Escape, the close box)
// answers Cancel.
TEST_F(ImportDuplicateCancel, TheQuestionHasCancelAsItsWayOut)
{
    const std::string a = Picture("a.png", 80, 60);
    ASSERT_TRUE(Run({a}));
    QMessageBox::StandardButtons offered;
    const QString title =
        QString::fromStdString(XercesLabelFile::Instance().GetLabel("UIDialogImportDuplicateTitle"));
    QNPrompt::ScopedHandler answer([&](const QNPrompt::Request& r) {
        if (r.caption == title)
            offered = r.buttons;
        return QMessageBox::NoButton; // closed without a button
    });
    EXPECT_FALSE(Run({a}));
    EXPECT_TRUE(offered.testFlag(QMessageBox::Cancel));
    EXPECT_EQ(Pictures(), 1);
}

} // namespace
