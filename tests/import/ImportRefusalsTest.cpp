// A picture the import refuses is named once in the report, before its reason, whatever
// reader refused it and however its reason names the picture.

#include "import/ImportFixture.h"

#include "import/QNImportEngine.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <string>

using namespace QNImportTest;

namespace {

// A JPEG of 16 x 16 pixels, progressive or not, its frame header made to claim the size (every
// component sampled in full) and its last scan given extra times more.
std::string Claiming(int width, int height, bool progressive, int extraScans)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(QImage(16, 16, QImage::Format_RGB32)));
    std::string s = bytes.toStdString();
    const std::size_t sof = s.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
    s[sof + 5] = static_cast<char>(height >> 8);
    s[sof + 6] = static_cast<char>(height & 0xFF);
    s[sof + 7] = static_cast<char>(width >> 8);
    s[sof + 8] = static_cast<char>(width & 0xFF);
    for (int c = 0; c < static_cast<unsigned char>(s[sof + 9]); ++c)
        s[sof + 10 + 3 * c + 1] = '\x11';
    const std::size_t end = s.rfind("\xFF\xD9");
    const std::size_t lastScan = s.rfind("\xFF\xDA");
    const std::string scan = s.substr(lastScan, end - lastScan);
    std::string out = s.substr(0, end);
    for (int i = 0; i < extraScans; ++i)
        out += scan;
    return out + "\xFF\xD9";
}

class ImportRefusals : public ImportFixture {
protected:
    QNImportEngine engine;
};

} // namespace

TEST_F(ImportRefusals, EveryRefusalNamesItsFileOnce)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"needs-memory.jpg", Claiming(16000, 16000, true, 0), "of memory to decode"},
        {"too-large.jpg", Claiming(65535, 65535, false, 0), "too large to load"},
        {"many-scans.jpg", Claiming(64, 48, true, 30000), "JPEG scans"},
        {"damaged.jpg", std::string("\xFF\xD8\xFF\x01\x02", 5), "Picture header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = File(std::string("in/") + c.name).string();
        QNTest::WriteFile(path, c.bytes);
        EXPECT_FALSE(engine.ImportFile(QString::fromStdString(path)));
        const std::string failure = engine.LastFailure().toStdString();
        EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
        EXPECT_EQ(failure.find(c.name), failure.rfind(c.name)) << failure;
        EXPECT_NE(failure.find(c.name), std::string::npos) << failure;
        EXPECT_TRUE(tray->added.empty());
    }
}
