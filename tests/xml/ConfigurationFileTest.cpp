// Typed values of the configuration and user files: reads, writes, what reaches the file and
// when, and the clear failures for keys the file lacks.

#include "XmlTestSupport.h"

#include "xml/QNXmlLoadException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesUserFile.h"

#include <gtest/gtest.h>

#include <functional>

using namespace QNXmlTest;
using QNTest::ReadFile;
using QNTest::TempDir;
using QNTest::WriteFile;

namespace {

// A configuration file of our own beside the shipped grammar.
class ConfigurationTest : public ::testing::Test {
protected:
    // The shipped grammars have to lie beside the documents. The user file written below names
    // QNUser.xsd without a folder, so the parser looks for it next to the document.
    void SetUp() override
    {
        CopyShippedFile(m_dir.Path(), "QNConfiguration.xsd");
        CopyShippedFile(m_dir.Path(), "QNUser.xsd");
    }

    std::string Write(const std::string& integers, const std::string& strings,
                      const std::string& rectangles, const std::string& booleans)
    {
        const fs::path file = m_dir / "QNConfiguration.xml";
        WriteFile(file, ConfigurationHeader() + "<Integers>" + integers + "</Integers><Strings>" +
                            strings + "</Strings><Rectangles>" + rectangles +
                            "</Rectangles><Booleans>" + booleans + "</Booleans></Configuration>\n");
        return file.string();
    }

    // The values are chosen for the edges of reading: blanks around a number, an empty string
    // element, and booleans as 1, TRUE, true, false and no text. Several tests rely on exactly
    // these values, for example 42 for the delay and an empty ImportPath.
    std::string Standard()
    {
        return Write("<SlideshowDelay> 42 </SlideshowDelay><BrowseViewLeft>240</BrowseViewLeft>",
                     "<ImportPath/><DefaultFont>DejaVu Sans</DefaultFont>",
                     "<MainWindowPosition X1=\"1\" Y1=\"2\" X2=\"3\" Y2=\"4\"/>",
                     "<SlideshowLoop>1</SlideshowLoop><SlideshowZoom>TRUE</SlideshowZoom>"
                     "<SlideshowShuffle>true</SlideshowShuffle><FirstRun>false</FirstRun>"
                     "<AdvancedMode/>");
    }

    // GoogleTest builds a new fixture object for each test, so this member is constructed anew
    // each time and SetUp fills it again.
    TempDir m_dir;
};

} // namespace

TEST_F(ConfigurationTest, ReadsEachKind)
{
    XercesConfigurationFile c(Standard());
    EXPECT_EQ(c.GetInt("SlideshowDelay"), 42);  // blanks around the digits
    EXPECT_EQ(c.GetInt("BrowseViewLeft"), 240);
    EXPECT_EQ(c.GetString("ImportPath"), "");
    EXPECT_EQ(c.GetString("DefaultFont"), "DejaVu Sans");
    // Four different numbers, so that a swapped pair of attributes would show up.
    const Rectangle r = c.GetRect("MainWindowPosition");
    EXPECT_EQ(r.GetX1(), 1);
    EXPECT_EQ(r.GetY1(), 2);
    EXPECT_EQ(r.GetX2(), 3);
    EXPECT_EQ(r.GetY2(), 4);
    EXPECT_TRUE(c.GetBool("SlideshowLoop"));      // "1"
    EXPECT_FALSE(c.GetBool("SlideshowZoom"));     // "TRUE" is not "true"
    EXPECT_TRUE(c.GetBool("SlideshowShuffle"));
    EXPECT_FALSE(c.GetBool("FirstRun"));
    EXPECT_FALSE(c.GetBool("AdvancedMode"));      // no text at all
}

TEST_F(ConfigurationTest, ValuesRoundTripThroughSaveAndReachTheFileOnlyThen)
{
    const std::string file = Standard();
    const std::string before = ReadFile(file);
    {
        XercesConfigurationFile c(file);
        c.SetInt("SlideshowDelay", -5);
        c.SetString("ImportPath", u8"/home/anna/Bilder/Österreich");  // text appended to an empty element
        // Angle brackets and the ampersand are markup in XML, so this value survives only if
        // saving escapes them and loading turns them back.
        c.SetString("DefaultFont", "Noto <Sans> & \"Mono\"");
        c.SetRect("MainWindowPosition", Rectangle(10, 20, 300, 400));
        c.SetBool("SlideshowZoom", true);
        c.SetBool("SlideshowLoop", false);
        // The getters answer from the changed document in memory, although the file still holds
        // the old values.
        EXPECT_EQ(c.GetInt("SlideshowDelay"), -5);
        EXPECT_EQ(c.GetString("ImportPath"), u8"/home/anna/Bilder/Österreich");
        EXPECT_TRUE(c.IsModified());
        EXPECT_EQ(ReadFile(file), before);  // nothing written before Save
    }
    // Dropped without Save: the file is unchanged (the destructor never writes).
    EXPECT_EQ(ReadFile(file), before);

    {
        // The first store was dropped unsaved, so this one starts from the original file and needs
        // all the changes made again before it can save them.
        XercesConfigurationFile c(file);
        c.SetInt("SlideshowDelay", -5);
        c.SetString("ImportPath", u8"/home/anna/Bilder/Österreich");
        c.SetString("DefaultFont", "Noto <Sans> & \"Mono\"");
        c.SetRect("MainWindowPosition", Rectangle(10, 20, 300, 400));
        c.SetBool("SlideshowZoom", true);
        c.SetBool("SlideshowLoop", false);
        c.Save();
        // A successful save also clears the modified mark that the setters had set.
        EXPECT_FALSE(c.IsModified());
    }
    const std::string text = ReadFile(file);
    // The element held " 42 " with blanks. Finding -5 directly between the tags shows that the
    // setter replaced the whole text, blanks included.
    EXPECT_NE(text.find("<SlideshowDelay>-5</SlideshowDelay>"), std::string::npos);
    EXPECT_NE(text.find("<SlideshowZoom>true</SlideshowZoom>"), std::string::npos);
    // The file had 1 here and TRUE for the zoom. Setting a boolean writes the word true or false,
    // whichever spelling stood there before.
    EXPECT_NE(text.find("<SlideshowLoop>false</SlideshowLoop>"), std::string::npos);
    // Each attribute is looked for by itself, so the test does not depend on the order in which
    // they are written.
    EXPECT_NE(text.find("X1=\"10\""), std::string::npos);
    EXPECT_NE(text.find("X2=\"300\""), std::string::npos);
    EXPECT_NE(text.find("Y1=\"20\""), std::string::npos);
    EXPECT_NE(text.find("Y2=\"400\""), std::string::npos);

    XercesConfigurationFile again(file);  // the written file validates
    EXPECT_EQ(again.GetInt("SlideshowDelay"), -5);
    EXPECT_EQ(again.GetString("ImportPath"), u8"/home/anna/Bilder/Österreich");
    EXPECT_EQ(again.GetString("DefaultFont"), "Noto <Sans> & \"Mono\"");
    const Rectangle r = again.GetRect("MainWindowPosition");
    EXPECT_EQ(r.GetX1(), 10);
    EXPECT_EQ(r.GetY1(), 20);
    EXPECT_EQ(r.GetX2(), 300);
    EXPECT_EQ(r.GetY2(), 400);
    EXPECT_TRUE(again.GetBool("SlideshowZoom"));
    EXPECT_FALSE(again.GetBool("SlideshowLoop"));
}

TEST_F(ConfigurationTest, CommentIsNeverTakenForTheValue)
{
    // In these elements the comment is the first child and the text, if there is one, follows it.
    // Code that simply took the first child would return the comment. ImportPath holds nothing but
    // a comment and must read as empty.
    const std::string file =
        Write("<SlideshowDelay><!-- seconds -->7</SlideshowDelay>",
              "<ImportPath><!-- where imports start --></ImportPath>"
              "<DefaultFont><!-- face -->DejaVu Sans</DefaultFont>",
              "", "<FirstRun><!-- wizard -->true</FirstRun>");
    {
        XercesConfigurationFile c(file);
        EXPECT_EQ(c.GetInt("SlideshowDelay"), 7);
        EXPECT_EQ(c.GetString("ImportPath"), "");
        EXPECT_EQ(c.GetString("DefaultFont"), "DejaVu Sans");
        EXPECT_TRUE(c.GetBool("FirstRun"));
        // There is no text to replace here, so the value has to be added while the comment beside
        // it stays.
        c.SetString("ImportPath", "/media/in");
        c.SetInt("SlideshowDelay", 9);
        c.Save();
    }
    XercesConfigurationFile again(file);
    EXPECT_EQ(again.GetString("ImportPath"), "/media/in");
    EXPECT_EQ(again.GetInt("SlideshowDelay"), 9);
    EXPECT_NE(ReadFile(file).find("where imports start"), std::string::npos);  // comment kept
}

TEST_F(ConfigurationTest, MissingAndMalformedValuesFailClearly)
{
    // The document loads although most keys are absent, so the failures below come from the single
    // accessors and not from loading.
    XercesConfigurationFile c(Write("<BrowseViewLeft>240</BrowseViewLeft>", "",
                                    "<MainWindowPosition X1=\"1\" Y1=\"2\" X2=\"3\" Y2=\"4\"/>",
                                    ""));
    // Keys, sections or attributes the file lacks: code 37, naming the key.
    EXPECT_EQ(CodeOf([&] { c.GetInt("SearchViewLeft"); }), 37);
    EXPECT_NE(MessageOf([&] { c.GetInt("SearchViewLeft"); }).find("SearchViewLeft"),
              std::string::npos);
    EXPECT_EQ(CodeOf([&] { c.GetString("DatabasePath"); }), 37);
    // A setter does not create a missing element; it fails with the same code as the getter.
    EXPECT_EQ(CodeOf([&] { c.SetString("DatabasePath", "x"); }), 37);
    EXPECT_EQ(CodeOf([&] { c.GetRect("EditorWindowPosition"); }), 37);
    EXPECT_EQ(CodeOf([&] { c.GetBool("FirstRun"); }), 37);
    EXPECT_EQ(CodeOf([&] { c.SetBool("FirstRun", true); }), 37);
    // Refused setters leave the store unmodified, so a failed call gives no reason to save.
    EXPECT_FALSE(c.IsModified());
    // A key is searched for only inside its own section.
    EXPECT_EQ(CodeOf([&] { c.GetString("BrowseViewLeft"); }), 37);
}

TEST_F(ConfigurationTest, InvalidFileFailsToLoad)
{
    // "abc" is no integer: the grammar refuses it, so the load fails with code 1.
    DebugCapture capture;
    EXPECT_EQ(CodeOf([&] { XercesConfigurationFile c(Write("<SlideshowDelay>abc</SlideshowDelay>",
                                                           "", "", "")); }),
              1);
    // Counted before the second load below, so the one line belongs to the invalid document alone.
    EXPECT_EQ(capture.CountStartingWith("Error: "), 1);
    // This file was never written. The code is the same as for an invalid document, so the code
    // alone does not tell the two apart.
    EXPECT_EQ(CodeOf([&] { XercesConfigurationFile c((m_dir / "none.xml").string()); }), 1);
}

// The failed load names the file and the parser's first diagnostic with its place, while every
// handler still sees code 1 "Unknown exception!".
TEST_F(ConfigurationTest, FailedLoadNamesTheFileAndTheFirstDiagnostic)
{
    struct Case {
        const char* what;
        // A function and not a ready path, because both documents go to the same file name. Were
        // they written while the table is built, the second would overwrite the first before
        // either is loaded.
        std::function<std::string()> make;
        long line;             // of the diagnostic; 0: none
        const char* inMessage; // part of the diagnostic
    };
    const Case cases[] = {
        {"not valid for the grammar",
         [&] { return Write("<SlideshowDelay>abc</SlideshowDelay>", "", "", ""); }, 3, "abc"},
        {"not well-formed", [&] { return Write("<SlideshowDelay>1</Slideshow>", "", "", ""); }, 3,
         ""},
        {"missing", [&] { return (m_dir / "none.xml").string(); }, 0, ""},
    };
    DebugCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = c.make();
        try {
            XercesConfigurationFile store(file);
            // This records a failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const QNXmlLoadException& e) {
            EXPECT_EQ(e.GetCode(), 1);
            EXPECT_EQ(e.GetMessage(), "Unknown exception!");
            EXPECT_EQ(e.GetFile(), file);
            EXPECT_FALSE(e.GetDiagnostic().empty());
            // An empty search text is found at position 0 of any string, so for cases with "" this
            // check passes and only the one above it, for a non-empty diagnostic, counts.
            EXPECT_NE(e.GetDiagnostic().find(c.inMessage), std::string::npos) << e.GetDiagnostic();
            // A missing file has no place inside it to report, so the position is checked only for
            // the cases that give a line.
            if (c.line > 0) {
                EXPECT_EQ(e.GetDiagnosticLine(), c.line);
                EXPECT_GT(e.GetDiagnosticColumn(), 0);
                EXPECT_NE(e.GetDiagnosticFile().find("QNConfiguration.xml"), std::string::npos);
                // The 3 is written out here and not taken from the case; a new case with another
                // line needs this check changed too.
                EXPECT_NE(e.Describe().find("line 3, column"), std::string::npos) << e.Describe();
            }
            // Searching backwards from position 0 can match only at the very start, so the
            // description has to begin with the path as it was passed in.
            EXPECT_EQ(e.Describe().rfind(file, 0), 0u) << e.Describe();
        }
    }
}

TEST_F(ConfigurationTest, UserFileHasNoRectangles)
{
    const fs::path file = m_dir / "QNUser.xml";
    WriteFile(file, "<?xml version=\"1.0\"?>\n"
                    "<User xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                    "xsi:noNamespaceSchemaLocation=\"QNUser.xsd\">"
                    "<Integers><UpdateCheckInterval>30</UpdateCheckInterval></Integers>"
                    "<Strings><LastUpdateDate/></Strings>"
                    "<Booleans><UpdateCheck>true</UpdateCheck></Booleans></User>\n");
    {
        XercesUserFile u(file.string());
        // Unlike the configuration file, which fails with code 37 for a missing rectangle, the
        // user file answers with four zeros.
        const Rectangle r = u.GetRect("MainWindowPosition");
        EXPECT_EQ(r.GetX1(), 0);
        EXPECT_EQ(r.GetY1(), 0);
        EXPECT_EQ(r.GetX2(), 0);
        EXPECT_EQ(r.GetY2(), 0);
        // The call is accepted without an exception and has no effect: the name is looked for in
        // the saved file at the end and must not be there.
        u.SetRect("MainWindowPosition", Rectangle(1, 2, 3, 4));
        EXPECT_EQ(u.GetInt("UpdateCheckInterval"), 30);
        EXPECT_TRUE(u.GetBool("UpdateCheck"));
        u.SetString("LastUpdateDate", "2024-03-01");
        u.SetBool("UpdateCheck", false);
        u.Save();
    }
    XercesUserFile again(file.string());
    EXPECT_EQ(again.GetString("LastUpdateDate"), "2024-03-01");
    EXPECT_FALSE(again.GetBool("UpdateCheck"));
    EXPECT_EQ(ReadFile(file).find("MainWindowPosition"), std::string::npos);
}

TEST_F(ConfigurationTest, InstanceLoadsFromTheWorkingFolderAndResetsForTests)
{
    // The returned path is not needed, because the instance finds the file by its default name in
    // the working folder.
    Standard();
    QNTest::ScopedCwd cwd(m_dir.Path());
    // Drops a store that earlier code in the same process may have created, so that the next call
    // loads from this folder.
    XercesConfigurationFile::ResetInstance();
    XercesConfigurationFile& c = XercesConfigurationFile::Instance();
    EXPECT_EQ(&c, &XercesConfigurationFile::Instance());
    EXPECT_EQ(c.GetInt("SlideshowDelay"), 42);
    // Left unsaved on purpose: reading 42 again after the resets shows that the 3 did not reach
    // the file. The reference c must not be used after the next reset.
    c.SetInt("SlideshowDelay", 3);

    // A reset drops the store unsaved; a failing construction is retried on the next call.
    XercesConfigurationFile::ResetInstance("missing.xml");
    EXPECT_EQ(CodeOf([] { XercesConfigurationFile::Instance(); }), 1);
    EXPECT_EQ(CodeOf([] { XercesConfigurationFile::Instance(); }), 1);
    // Without an argument the reset goes back to the default file name, so the missing one no
    // longer applies.
    XercesConfigurationFile::ResetInstance();
    EXPECT_EQ(XercesConfigurationFile::Instance().GetInt("SlideshowDelay"), 42);
    // Leaves no store of this temporary folder behind for tests that run later in the process.
    XercesConfigurationFile::ResetInstance();
}

// A value XML 1.0 cannot hold is refused where it is set, with a clear failure; the value
// stays as it was and every other change still reaches the file.
TEST_F(ConfigurationTest, ValueXmlCannotHoldIsRefusedAndTheOthersAreSaved)
{
    const std::string file = Standard();
    struct Case {
        const char* what;
        // A std::string and not a plain pointer, because the nul case needs its length: "a\0b"
        // with length 3 keeps all three characters, while a pointer would end after the a.
        std::string value;
    };
    // The last two values differ in kind: ED A0 80 would decode to the surrogate U+D800, which
    // UTF-8 does not allow, while EF BF BE is well-formed UTF-8 for U+FFFE, a character XML 1.0
    // excludes.
    const Case cases[] = {
        {"control character", std::string("/home/anna/Bilder") + '\x01' + "x"},
        {"escape", std::string("a\x1b[0m")},
        {"nul", std::string("a\0b", 3)},
        {"malformed UTF-8", std::string("caf\xc3")},
        {"encoded surrogate", std::string("a\xed\xa0\x80")},
        {"U+FFFE", std::string("a\xef\xbf\xbe")},
    };
    XercesConfigurationFile c(file);
    // Set before the refusals, so that reading 7 from the saved file proves they did not undo
    // earlier changes.
    c.SetInt("SlideshowDelay", 7);
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.what);
        try {
            c.SetString("ImportPath", bad.value);
            ADD_FAILURE() << "no exception";
        } catch (const QNException& e) {
            // Code 40 stands for a refused value, apart from 37 for a missing key and 1 for a
            // failed load.
            EXPECT_EQ(e.GetCode(), 40);
            EXPECT_NE(e.GetMessage().find("ImportPath"), std::string::npos) << e.GetMessage();
        }
        // The standard file has an empty ImportPath, so an empty result after each refusal means
        // that no part of the bad value was stored.
        EXPECT_EQ(c.GetString("ImportPath"), "");
    }
    // What XML holds passes: tab, line feed, carriage return, characters beyond the BMP.
    c.SetString("DefaultFont", "a\tb\nc \xf0\x9f\x98\x80");
    c.Save();
    XercesConfigurationFile again(file);
    EXPECT_EQ(again.GetInt("SlideshowDelay"), 7);
    // The four bytes F0 9F 98 80 are U+1F600, which UTF-16 holds as a pair of surrogates. A proper
    // pair has to pass, although the lone surrogate above is refused.
    EXPECT_EQ(again.GetString("DefaultFont"), "a\tb\nc \xf0\x9f\x98\x80");
}
