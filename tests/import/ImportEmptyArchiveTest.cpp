// An archive without pictures is named in the run's list of files not imported, and the run
// goes on: it is not an archive that cannot be opened.

#include "import/ImportFixture.h"
#include "import/ZipTestSupport.h"

#include "xml/XercesLabelFile.h"
#include "import/QNImportEngine.h"

#include <gtest/gtest.h>

#include <string>

using namespace QNImportTest;

namespace {

class ImportEmptyArchive : public ImportFixture {};

} // namespace

TEST_F(ImportEmptyArchive, ItHoldsNoPicturesAndTheRunGoesOn)
{
    // An archive of its end record only, and one of a text, a folder and a description file.
    const std::string empty = File("in/empty.zip").string();
    const std::string texts = File("in/texts.zip").string();
    WriteZip(empty, {});
    WriteZip(texts, {{"readme.txt", "no picture"}, {"notes/", ""}, {"a.qnm", "description"}});
    const std::string after = Picture("after.png");

    QNImportEngine engine;
    EXPECT_TRUE(engine.RunFileImport({QString::fromStdString(empty), QString::fromStdString(texts),
                                      QString::fromStdString(after)}));
    EXPECT_EQ(tray->added.size(), 1u);
    EXPECT_EQ(Manager().CountAllImages(), 1);

    const std::string holdsNone = XercesLabelFile::Instance().GetLabel("UIDialogImportArchiveHoldsNoPictures");
    ASSERT_EQ(engine.RunFailures().size(), 2) << engine.RunFailures().join("\n").toStdString();
    EXPECT_EQ(engine.RunFailures()[0].toStdString(), "empty.zip: " + holdsNone);
    EXPECT_EQ(engine.RunFailures()[1].toStdString(), "texts.zip: " + holdsNone);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("empty.zip: " + holdsNone), std::string::npos) << prompts[0];
    EXPECT_EQ(prompts[0].find("cannot open"), std::string::npos) << prompts[0];
}
