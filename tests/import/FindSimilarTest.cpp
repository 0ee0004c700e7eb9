// "Find similar pictures" over imported pictures: the copies of one picture form a group, for
// the whole catalogue or for a chosen picture; the command shows the groups one by one and
// says when there are none.
#include "import/ImportFixture.h"
#include "core/SimilarPictureFinder.h"
#include "core/SimilarPictureGroups.h"
#include "frame/QNFindSimilarCommand.h"
#include "frame/QNFindSimilarDialog.h"
#include "frame/QNSimilarGroupsWindow.h"
#include "import/QNImportEngine.h"

#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using namespace QNImportTest;

namespace {

// Draws a 400 by 300 scene whose shapes move with the variant, so two variants differ in layout as
// well as in colour. Variant 0 has the ground from y 180, the disc centred at (300, 70) and the
// red block from x 60; variant 1 has them at y 120, (100, 170) and x 210. The ground always ends
// at the lower edge: 180 + 120 and 120 + 180 both give 300.
QImage Scene(int variant)
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor(40 + 30 * variant, 90, 200));
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 140, 60));
    p.drawRect(0, 180 - 60 * variant, 400, 120 + 60 * variant);
    p.setBrush(QColor(240, 220, 100));
    p.drawEllipse(QPoint(300 - 200 * variant, 70 + 100 * variant), 40, 40);
    p.setBrush(QColor(150, 40, 30));
    p.drawRect(60 + 150 * variant, 140, 90, 70);
    return image;
}

class FindSimilar : public ImportFixture {
protected:
    // Ids in import order: the source, its quarter-size and quality-40 copies, then another
    // picture.
    std::vector<long> ImportScenes()
    {
        // The checks in this helper are EXPECT, because ASSERT needs a function that returns void.
        // A failed save or import therefore still reaches the return, and callers must assert that
        // there are four ids before they index them.
        const QImage source = Scene(0);
        const std::string a = File("in/source.png").string();
        const std::string b = File("in/small.png").string();
        const std::string c = File("in/q40.jpg").string();
        const std::string d = File("in/other.png").string();
        EXPECT_TRUE(source.save(QString::fromStdString(a)));
        // 100 by 75 has the same 4:3 shape as 400 by 300, so ignoring the aspect ratio distorts
        // nothing.
        EXPECT_TRUE(source.scaled(100, 75, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(QString::fromStdString(b)));
        EXPECT_TRUE(source.save(QString::fromStdString(c), "JPEG", 40));
        EXPECT_TRUE(Scene(1).save(QString::fromStdString(d)));
        QNImportEngine engine;
        EXPECT_TRUE(engine.RunFileImport({QString::fromStdString(a), QString::fromStdString(b),
                                          QString::fromStdString(c), QString::fromStdString(d)}));
        return tray->added;
    }
};

TEST_F(FindSimilar, TheCopiesOfOnePictureFormOneGroup)
{
    const std::vector<long> ids = ImportScenes();
    ASSERT_EQ(ids.size(), 4u);
    // Find takes this flag by reference as its signal to stop; false lets the search run to its
    // end.
    const std::atomic<bool> go{false};
    const int close = SimilarPictureGroups::DistanceOf(SimilarPictureGroups::Closeness::Close);
    using Groups = std::vector<std::vector<long>>;
    std::vector<int> heard;
    // An empty list of ids searches the whole catalogue. The expected group is in import order,
    // and the other scene is in no group, not even one of its own.
    EXPECT_EQ(SimilarPictureFinder::Find({}, close, go, [&](int p) { heard.push_back(p); }),
              (Groups{{ids[0], ids[1], ids[2]}}));
    ASSERT_FALSE(heard.empty());
    // Progress ends at 1000, not at 100.
    EXPECT_EQ(heard.back(), 1000);
    // Choosing the third picture gives the same whole group in the same order; the chosen one is
    // not moved to the front.
    EXPECT_EQ(SimilarPictureFinder::Find({ids[2]}, close, go), (Groups{{ids[0], ids[1], ids[2]}}));
    EXPECT_TRUE(SimilarPictureFinder::Find({ids[3]}, close, go).empty());
    const std::atomic<bool> stop{true};
    // The same search found a group above, so the empty result comes from the stop flag alone.
    EXPECT_TRUE(SimilarPictureFinder::Find({}, close, stop).empty());
}

// Copies turned by 90, 180 and 270 degrees (by Qt, as another program would) are found with
// the picture, from the whole catalogue and from any one of them; another picture, turned
// too, is not.
TEST_F(FindSimilar, TurnedCopiesAreFoundAndOtherPicturesAreNot)
{
    const QImage source = Scene(0);
    QStringList files;
    const auto save = [&](const std::string& name, const QImage& picture) {
        const std::string path = File("in/" + name).string();
        EXPECT_TRUE(picture.save(QString::fromStdString(path)));
        // Files are listed in the order they are saved, which is what lets the ids below be
        // matched to pictures by index.
        files.push_back(QString::fromStdString(path));
    };
    save("source.png", source);
    // Quarter turns swap the sides to 300 by 400, while the half turn keeps 400 by 300, so the
    // copies differ in shape too.
    for (const int degrees : {90, 180, 270})
        save("turned" + std::to_string(degrees) + ".png", source.transformed(QTransform().rotate(degrees)));
    save("other.png", Scene(1).transformed(QTransform().rotate(90)));
    QNImportEngine engine;
    ASSERT_TRUE(engine.RunFileImport(files));
    const std::vector<long> ids = tray->added;
    ASSERT_EQ(ids.size(), 5u);

    const std::atomic<bool> go{false};
    using Groups = std::vector<std::vector<long>>;
    const Groups turned = {{ids[0], ids[1], ids[2], ids[3]}};
    // The strictest choice must find turned copies as well, not just the looser one.
    for (const auto closeness : {SimilarPictureGroups::Closeness::Exact, SimilarPictureGroups::Closeness::Close}) {
        const int distance = SimilarPictureGroups::DistanceOf(closeness);
        EXPECT_EQ(SimilarPictureFinder::Find({}, distance, go), turned) << distance;
        EXPECT_EQ(SimilarPictureFinder::Find({ids[2]}, distance, go), turned) << distance;
        EXPECT_TRUE(SimilarPictureFinder::Find({ids[4]}, distance, go).empty()) << distance;
    }
}

TEST_F(FindSimilar, TheCommandShowsTheGroupsOrSaysThatThereAreNone)
{
    const std::vector<long> ids = ImportScenes();
    ASSERT_EQ(ids.size(), 4u);
    // Starts as true so that the false expected below can only come from the handler having run.
    bool offeredSelection = true;
    // Answers in place of the dialog for both runs of the command, since it stays in scope to the
    // end of the test.
    QNFindSimilarDialog::ScopedHandler choose([&](bool hasSelection, QNFindSimilarDialog::Choice& choice) {
        offeredSelection = hasSelection;
        choice.selectionOnly = false;
        choice.closeness = static_cast<int>(SimilarPictureGroups::Closeness::Exact);
        return true;
    });
    QWidget owner;
    QNSimilarGroupsWindow* window = QNFindSimilarCommand::Run(&owner);
    EXPECT_FALSE(offeredSelection); // no image tray, nothing selected
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GroupCount(), 1);
    EXPECT_EQ(window->CurrentGroup(), 0);
    window->close();

    // Only different pictures left: a box says so.
    for (long id : {ids[1], ids[2]}) {
        // With both copies gone, only the source and the other scene remain, which form no group.
        Manager().GetImageById(id);
        Manager().DeleteImage(id, false);
    }
    // Earlier prompts are dropped so that the count below covers the second run alone.
    prompts.clear();
    EXPECT_EQ(QNFindSimilarCommand::Run(&owner), nullptr);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], XercesLabelFile::Instance().GetLabel("UIDialogFindSimilarNone"));
}

} // namespace
