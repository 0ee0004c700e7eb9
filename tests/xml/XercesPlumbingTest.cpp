// The shared Xerces plumbing: platform start, transcoding, DOM exception texts, the error
// handler's verdicts on loads, and the atomic save.

#include "XmlTestSupport.h"

#include "xml/QNXercesException.h"
#include "xml/XercesPlatform.h"
#include "xml/XercesTranscoder.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace QNXmlTest;
using QNTest::ReadFile;
using QNTest::TempDir;
using QNTest::WriteFile;

namespace {

class XercesTest : public ::testing::Test {
protected:
    void SetUp() override { QN::InitializeXmlPlatform(); }
};

const char* const SmallXsd =
    "<?xml version=\"1.0\"?>\n"
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <xs:element name=\"Root\">\n"
    "    <xs:complexType><xs:sequence>\n"
    "      <xs:element name=\"Count\" type=\"xs:int\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>\n"
    "    </xs:sequence></xs:complexType>\n"
    "  </xs:element>\n"
    "</xs:schema>\n";

std::string SmallDocument(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Root xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation=\"Small.xsd\">" +
           body + "</Root>\n";
}

} // namespace

TEST_F(XercesTest, PlatformStartsOnce)
{
    QN::InitializeXmlPlatform();
    QN::InitializeXmlPlatform();
    EXPECT_TRUE(QN::IsXmlPlatformInitialized());
}

TEST_F(XercesTest, TranscoderRoundTripsLongAndNonAsciiTexts)
{
    XercesTranscoder t;
    // 3999 bytes fit the classic buffers; far longer texts must not be cut either.
    for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(3999), std::size_t(4000),
                          std::size_t(20000)}) {
        const std::string text(n, 'a');
        EXPECT_EQ(t.ToString(t.ToXmlString(text)), text) << n;
    }
    const std::string mixed = u8"Zürich \u00e9t\u00e9 \u65e5\u672c \U0001F600 end";
    const std::u16string wide = t.ToXmlText(mixed);
    EXPECT_EQ(wide, u"Zürich \u00e9t\u00e9 \u65e5\u672c \U0001F600 end");
    EXPECT_EQ(t.ToString(wide.c_str()), mixed);
    // 3999 bytes of two-byte characters plus one: the bytes survive both ways.
    std::string twoByte;
    for (int i = 0; i < 1999; ++i)
        twoByte += u8"\u00e9";
    twoByte += "x";
    ASSERT_EQ(twoByte.size(), 3999u);
    EXPECT_EQ(t.ToString(t.ToXmlString(twoByte)), twoByte);
    EXPECT_EQ(t.ToString(nullptr), "");
}

TEST_F(XercesTest, TranscoderOwnBufferIsReusedAndTargetsAreChecked)
{
    XercesTranscoder t;
    const XMLCh* first = t.ToXmlString("first");
    const XMLCh* second = t.ToXmlString("second");
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::u16string(second), u"second");

    XMLCh target[8];
    EXPECT_EQ(t.ToXmlString("1234567", target, 8), target);
    EXPECT_EQ(std::u16string(target), u"1234567");
    // One unit too many for the caller's buffer: refused, not cut.
    EXPECT_EQ(CodeOf([&] { t.ToXmlString("12345678", target, 8); }), 35);
    EXPECT_EQ(std::u16string(target), u"1234567");
}

TEST_F(XercesTest, TranscoderRefusesBrokenText)
{
    XercesTranscoder t;
    EXPECT_EQ(CodeOf([&] { t.ToXmlString(std::string("bad \xC3(", 6)); }), 35);
}

TEST(DomException, MessagesByCode)
{
    struct Case {
        int code;
        const char* message;
    } cases[] = {
        {0, "Unrecognized Xerces DOM error."},
        {1, "DOMException: Index out of bounds."},
        {8, "DOMException: Object or operation not found."},
        {14, "DOMException: Namespace error"},
        {16, "DOMException: Validation error."},
        {17, "Unrecognized Xerces DOM error."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QN::DomExceptionMessage(c.code), c.message) << c.code;

    xercesc::DOMException e(xercesc::DOMException::NAMESPACE_ERR, 0);
    try {
        QN::ThrowDomException(e, "common/source/core/Xerces/Caller", 12);
        FAIL();
    } catch (const QNXercesException& x) {
        EXPECT_EQ(x.GetCode(), 36);
        EXPECT_EQ(x.GetMessage(), "DOMException: Namespace error");
        EXPECT_EQ(x.GetSourceFile(), "common/source/core/Xerces/Caller");
        EXPECT_EQ(x.GetLine(), 12);
    }
}

// Every failed load reaches the caller as code 1 after exactly one diagnostic line.
TEST_F(XercesTest, FailedLoadsGiveUnknownExceptionAfterOneDebugLine)
{
    TempDir dir;
    WriteFile(dir / "Small.xsd", SmallXsd);
    struct Case {
        const char* name;
        const char* text;  // null: no file
        const char* prefix;
    } cases[] = {
        {"missing", nullptr, "Fatal: "},
        {"malformed", nullptr, "Fatal: "},
        {"invalid value", nullptr, "Error: "},
        {"no grammar", "<?xml version=\"1.0\"?><Root/>", "Error: "},
        {"empty", "", "Fatal: "},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / (std::string(c.name) + ".xml");
        if (c.text)
            WriteFile(file, c.text);
        else if (std::string(c.name) == "invalid value")
            WriteFile(file, SmallDocument("<Count>x</Count>"));
        else if (std::string(c.name) == "malformed")
            WriteFile(file, SmallDocument("<Count>1</Root>"));
        DebugCapture capture;
        try {
            ProbeStore store(file.string());
            ADD_FAILURE() << c.name << " loaded";
        } catch (const QNException& e) {
            EXPECT_EQ(e.GetCode(), 1) << c.name;
            EXPECT_EQ(e.GetMessage(), "Unknown exception!") << c.name;
            EXPECT_EQ(e.GetSourceFile(), "common/source/core/Xerces/ProbeStore") << c.name;
        }
        ASSERT_EQ(capture.Lines().size(), 1u) << c.name;
        EXPECT_EQ(capture.CountStartingWith(c.prefix), 1) << c.name << ": " << capture.Lines()[0];
    }
}

TEST_F(XercesTest, WarningOnlyFileFailsToLoad)
{
    TempDir dir;
    // A grammar location that cannot be read is only a warning for Xerces; with validation
    // required an error follows, but the first diagnostic (the warning) already ends the load.
    WriteFile(dir / "warn.xml",
              "<?xml version=\"1.0\"?>\n"
              "<Root xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
              "xsi:noNamespaceSchemaLocation=\"NoSuch.xsd\"/>\n");
    DebugCapture capture;
    EXPECT_EQ(CodeOf([&] { ProbeStore store((dir / "warn.xml").string()); }), 1);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.CountStartingWith("Warning: "), 1) << capture.Lines()[0];
}

TEST_F(XercesTest, AFileNeverMakesTheLoaderContactAHost)
{
    // A listener on the loopback that notes a connection and closes it at once.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::atomic<bool> done{false};
    std::atomic<bool> contacted{false};
    std::thread server([&] {
        while (!done) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                contacted = true;
                ::close(::accept(listener, nullptr, nullptr));
            }
        }
    });

    // The grammar, and an entity, named by a network address.
    TempDir dir;
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/Small.xsd";
    WriteFile(dir / "grammar.xml", "<?xml version=\"1.0\"?>\n"
                                   "<Root xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                   "xsi:noNamespaceSchemaLocation=\"" + url + "\"/>\n");
    WriteFile(dir / "entity.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE Root SYSTEM \"" + url + "\">\n<Root/>\n");
    for (const char* name : {"grammar.xml", "entity.xml"}) {
        DebugCapture capture;
        EXPECT_EQ(CodeOf([&] { ProbeStore store((dir / name).string()); }), 1) << name;
    }
    done = true;
    server.join();
    ::close(listener);
    EXPECT_FALSE(contacted);
}

TEST_F(XercesTest, ADocumentTypeIsRefused)
{
    // Entities of a document type can expand without end (a file of a few lines that the
    // loader expanded for minutes); the files have none and the grammars say all.
    TempDir dir;
    WriteFile(dir / "Small.xsd", SmallXsd);
    WriteFile(dir / "typed.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<!DOCTYPE Root [<!ENTITY n \"42\">]>\n"
                                 "<Root xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                 "xsi:noNamespaceSchemaLocation=\"Small.xsd\"><Count>&n;</Count></Root>\n");
    DebugCapture capture;
    EXPECT_EQ(CodeOf([&] { ProbeStore store((dir / "typed.xml").string()); }), 1);
    EXPECT_EQ(capture.CountStartingWith("Fatal: "), 1);
}

TEST_F(XercesTest, ValidFileLoadsAndDropsWhitespaceBetweenElements)
{
    TempDir dir;
    WriteFile(dir / "Small.xsd", SmallXsd);
    WriteFile(dir / "ok.xml", SmallDocument("\n  <Count> 42 </Count>\n  <Count>7</Count>\n"));
    DebugCapture capture;
    ProbeStore store((dir / "ok.xml").string());
    EXPECT_TRUE(capture.Lines().empty());
    xercesc::DOMElement* root = store.GetDocument()->getDocumentElement();
    // Only the two elements remain as children; datatype normalisation trims the integer.
    EXPECT_EQ(root->getChildNodes()->getLength(), 2u);
    EXPECT_EQ(store.GetElementText(store.FirstChildElement(root)), "42");
}

TEST_F(XercesTest, SaveReplacesFileAtomicallyAndKeepsItsPermissions)
{
    TempDir dir;
    WriteFile(dir / "Small.xsd", SmallXsd);
    const fs::path file = dir / "doc.xml";
    WriteFile(file, SmallDocument("<Count>1</Count>"));
    ::chmod(file.c_str(), 0640);

    ProbeStore store(file.string());
    store.SetElementText(store.FindElement(store.GetDocument(), "Count"), "2");
    EXPECT_NE(ReadFile(file).find("<Count>1</Count>"), std::string::npos);  // not yet written
    store.Save();

    const std::string written = ReadFile(file);
    EXPECT_NE(written.find("<Count>2</Count>"), std::string::npos);
    EXPECT_NE(written.find('\n'), std::string::npos);  // pretty printed
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside it, and the result loads again.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 2);
    ProbeStore again(file.string());
    EXPECT_EQ(again.GetElementText(again.FindElement(again.GetDocument(), "Count")), "2");
}

TEST_F(XercesTest, FailedSaveLeavesNoTemporaryFileAndReportsCodeOne)
{
    TempDir dir;
    WriteFile(dir / "Small.xsd", SmallXsd);
    const fs::path file = dir / "doc.xml";
    WriteFile(file, SmallDocument("<Count>1</Count>"));
    ProbeStore store(file.string());

    // The file's place is taken by a folder: the rename cannot replace it.
    fs::remove(file);
    fs::create_directory(file);
    WriteFile(file / "inside", "x");
    DebugCapture capture;
    EXPECT_EQ(CodeOf([&] { store.Save(); }), 1);
    EXPECT_EQ(capture.CountStartingWith("Fatal: "), 1);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.Path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 2);  // the grammar and the folder, no temporary file
    EXPECT_EQ(ReadFile(file / "inside"), "x");

    // A folder that does not exist.
    ProbeStore elsewhere(file.string() + "-none", false);
    EXPECT_EQ(CodeOf([&] { elsewhere.Save(); }), 1);
}
