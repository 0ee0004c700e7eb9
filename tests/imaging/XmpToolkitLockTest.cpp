// The XMP toolkit serves one thread at a time, with one table of prefixes for the process:
// every parse and serialisation holds one lock, the prefixes put right before it is let go, so
// that a packet of odd prefixes parsed on one thread never reaches a write on another; and a
// reader waiting for that lock ends at its thread's stop (an import's Cancel) without parsing.

#include "../support/TestSupport.h"
#include "filecomments/ExivAccess.h"
#include "filecomments/IptcXmpWriter.h"
#include "filecomments/QNImageComments.h"
#include "picture/DecodeDeadline.h"

#include <QImage>
#include <QString>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using QNTest::TempDir;

// The standard namespaces bound to prefixes of the packet's own.
const char* const OddPrefixes =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
    "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description rdf:about='' xmlns:e='http://iptc.org/std/Iptc4xmpExt/2008-02-29/'"
    " xmlns:c='http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/' xmlns:d='http://purl.org/dc/elements/1.1/'"
    " xmlns:p='http://ns.adobe.com/photoshop/1.0/'>"
    "<e:LocationShown><rdf:Bag><rdf:li rdf:parseType='Resource'><e:City>Rome</e:City></rdf:li></rdf:Bag>"
    "</e:LocationShown><c:CreatorContactInfo rdf:parseType='Resource'><c:CiAdrCity>Milan</c:CiAdrCity>"
    "</c:CreatorContactInfo><d:creator><rdf:Seq><rdf:li>Anna Lind</rdf:li></rdf:Seq></d:creator>"
    "<p:City>Visby</p:City></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";

std::string Picture(const TempDir& dir, const std::string& name, const char* format)
{
    const std::string path = (dir / name).string();
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::gray);
    EXPECT_TRUE(image.save(QString::fromStdString(path), format));
    return path;
}

// Empty when the text is well-formed XML, else what the reader found.
std::string XmlError(const std::string& text)
{
    QXmlStreamReader reader(QByteArray::fromStdString(text));
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString().toStdString() : std::string();
}

} // namespace

// One thread reads sidecars that bind dc, Iptc4xmpCore and photoshop to prefixes of their own
// while another writes described copies and sidecars: every packet written is well-formed and
// says what was written. (The prefixes were put right after each parse, but not under the
// lock of the writes: a parse between that and a write left the write's prefixes undeclared.)
TEST(XmpToolkitLock, PacketsOfOddPrefixesParsedMeanwhileLeaveEveryWriteWhole)
{
    TempDir dir;
    const std::string odd = (dir / "odd.xmp").string();
    QNTest::WriteFile(odd, OddPrefixes);
    const std::string bmp = Picture(dir, "odd.bmp", "BMP");

    std::atomic<bool> writing{true};
    std::atomic<int> parsed{0};
    std::thread reader([&] {
        while (writing) {
            QNImageComments comments;
            comments.ReadFromFile(bmp);
            if (comments.ReadSidecar(odd, "odd.bmp") && comments.GetDescriptive().creator == "Anna Lind")
                ++parsed;
        }
    });

    DescriptiveMetadata fresh;
    fresh.creator = "Bob Berg";
    fresh.creatorContact.city = "Hamburg";
    fresh.location.city = "Bremen";
    fresh.title = {{"x-default", "Harbour"}};
    fresh.keywords = {"quay", "boats"};
    std::vector<std::string> failures;
    for (int i = 0; i < 150 && failures.size() < 5; ++i) {
        const std::string n = std::to_string(i);
        const std::string copy = Picture(dir, "copy" + n + ".jpg", "JPEG");
        const std::string plain = Picture(dir, "plain" + n + ".bmp", "BMP");
        std::string sidecar;
        try {
            IptcXmpWriter::Write(copy, fresh);
            IptcXmpWriter::Write(plain, fresh, &sidecar);
        } catch (const QNImagingException& e) {
            failures.push_back(n + ": " + e.GetMessage());
            continue;
        }
        const std::string written = QNTest::ReadFile(sidecar);
        const std::string error = XmlError(written);
        if (!error.empty())
            failures.push_back(n + ": the sidecar is not well-formed (" + error + ")");
        QNImageComments back;
        back.ReadFromFile(copy);
        const DescriptiveMetadata values = back.GetDescriptive();
        if (values.creator != "Bob Berg" || values.creatorContact.city != "Hamburg" || values.location.city != "Bremen")
            failures.push_back(n + ": the copy reads back as " + values.creator + ", " + values.creatorContact.city +
                               ", " + values.location.city);
    }
    writing = false;
    reader.join();
    EXPECT_GT(parsed.load(), 0);
    std::string all;
    for (const std::string& f : failures)
        all += f + "\n";
    EXPECT_TRUE(failures.empty()) << all;
}

// Readers on eight threads wait for the toolkit, which another thread holds; their stop ends
// the waits while it is still held, so no packet is parsed after the stop: each leaves its
// metadata out with the reason. (The waits once went on to parse in turn, a Cancel of an import
// on many near-limit packets taking about a second.)
TEST(XmpToolkitLock, ReadersWaitingForTheToolkitEndAtTheirStop)
{
    TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
        const std::string path = (dir / ("waiting" + std::to_string(i) + ".xmp")).string();
        QNTest::WriteFile(path, OddPrefixes);
        paths.push_back(path);
    }

    std::atomic<bool> stop{false};
    struct Outcome {
        bool read = true;
        std::string notes;
    };
    std::vector<Outcome> outcomes(paths.size());
    std::vector<std::thread> readers;
    auto held = std::make_unique<ExivAccess::ToolkitLock>();
    for (std::size_t i = 0; i < paths.size(); ++i)
        readers.emplace_back([&, i] {
            const DecodeDeadline::StopScope scope([&] { return stop.load(); });
            QNImageComments comments;
            outcomes[i].read = comments.ReadSidecar(paths[i], "plain.bmp");
            for (const std::string& note : comments.GetDescriptive().notes)
                outcomes[i].notes += note + "\n";
        });
    // Time to reach the wait (they end at the stop wherever they are).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;
    std::future<void> ended = std::async(std::launch::async, [&] {
        for (std::thread& t : readers)
            t.join();
    });
    // Still holding the toolkit: the readers end all the same (a watchdog, not a timing).
    const bool endedWhileHeld = ended.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    held.reset();
    ended.wait();
    ASSERT_TRUE(endedWhileHeld) << "the readers still waited for the toolkit after their stop";
    for (const Outcome& o : outcomes) {
        EXPECT_FALSE(o.read);
        EXPECT_NE(o.notes.find("was left out"), std::string::npos) << o.notes;
    }
}
