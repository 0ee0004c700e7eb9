// Files and folders the program is asked to open: a folder brings its pictures as the import
// wizard's Add folder does, and a file of a format the program does not read is refused in
// words.

#include "ShellFixture.h"

#include "app/QNOpenedFiles.h"
#include "frame/QNMainFrame.h"

#include <QCoreApplication>
#include <QImage>

#include <chrono>
#include <thread>

namespace {

using QNShellTest::ShellFixture;
namespace fs = std::filesystem;

class OpenedFolderTest : public ShellFixture {
protected:
    // Both folders are there before a test calls Start. Creating in/sub creates in as well, which
    // the tests fill and then open.
    void SetUp() override
    {
        ShellFixture::SetUp();
        fs::create_directories(File("repository"));
        fs::create_directories(File("in/sub"));
    }
    // The suffix of the name decides the format QImage writes, so one helper makes both the PNG
    // and the JPEG. A failed ASSERT here leaves only this helper; the test itself goes on.
    void Picture(const std::string& name)
    {
        QImage image(32, 24, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(QString::fromStdString(File(name).string())));
    }
    // Runs the event loop until the files were taken (imports run inside it).
    void Settle(QNOpenedFiles& opened)
    {
        // The deadline turns a file that is never taken into failing expectations after 20 seconds
        // instead of a hanging test. The loop body runs before the first check, so events are
        // handled at least once even when nothing is pending.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (!opened.Pending().isEmpty() && std::chrono::steady_clock::now() < deadline);
        // An empty pending list does not mean that every event queued on the way was handled, so a
        // few more rounds follow before the caller looks at pictures and prompts.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Counts the pictures with status 0. The tests compare it with plain totals, so they need a
    // catalogue that starts with none.
    long Pictures() const { return ImageManager::Instance().CountImagesByStatus(0); }
};

TEST_F(OpenedFolderTest, AFolderBringsItsPicturesAtEveryLevel)
{
    Picture("in/a.png");
    Picture("in/sub/b.jpg");
    Write("in/notes.txt", "not a picture");
    ASSERT_TRUE(Start());
    QNOpenedFiles opened(app->GetMainFrame());
    // Drops whatever the start asked, so that only prompts caused by Open are looked at.
    prompts.clear();
    opened.Open({QString::fromStdString(File("in").string())});
    Settle(opened);
    // One picture from the folder itself and one from its subfolder; the text file beside them
    // does not count.
    EXPECT_EQ(Pictures(), 2);
    for (const std::string& p : prompts)
        EXPECT_EQ(p.find("0 format"), std::string::npos) << p;
}

TEST_F(OpenedFolderTest, AFolderWithoutPicturesIsTold)
{
    Write("in/notes.txt", "not a picture");
    ASSERT_TRUE(Start());
    QNOpenedFiles opened(app->GetMainFrame());
    prompts.clear();
    opened.Open({QString::fromStdString(File("in").string())});
    Settle(opened);
    EXPECT_EQ(Pictures(), 0);
    // Exactly one message for the whole folder, naming the folder and not the text file in it.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find(File("in").string()), std::string::npos) << prompts[0];
}

TEST_F(OpenedFolderTest, AFileOfAnUnreadFormatIsRefusedInWords)
{
    Write("in/notes.txt", "not a picture");
    ASSERT_TRUE(Start());
    QNOpenedFiles opened(app->GetMainFrame());
    prompts.clear();
    opened.Open({QString::fromStdString(File("in/notes.txt").string())});
    Settle(opened);
    EXPECT_EQ(Pictures(), 0);
    ASSERT_FALSE(prompts.empty());
    // One prompt with the refusal is enough, others may come with it, but none may speak of "0
    // format".
    bool told = false;
    for (const std::string& p : prompts) {
        EXPECT_EQ(p.find("0 format"), std::string::npos) << p;
        told = told || p.find("not a picture format this program reads") != std::string::npos;
    }
    EXPECT_TRUE(told);
}

} // namespace
