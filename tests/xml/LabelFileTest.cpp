// The UI label file: the block of the configured locale, accelerator marks, shortcut texts,
// look-ups that miss, duplicate keys and the search-condition names.

#include "XmlTestSupport.h"

#include "model/values/NumberText.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace QNXmlTest;
using QNTest::TempDir;
using QNTest::WriteFile;

namespace {

// Each test has a temporary folder of its own with the shipped grammar in it, writes a label file
// there and loads it through XercesLabelFile. An expected text holds the value, the accelerator
// mark '&' and the shortcut after a tab, so one comparison covers all three attributes. The last
// test alone reaches the file through the configured locale and the shared instance.
class LabelFileTest : public ::testing::Test {
protected:
    // The written file names its schema without a folder, so the grammar must lie beside it before
    // the first load.
    void SetUp() override { CopyShippedFile(m_dir.Path(), "QNUIStrings.xsd"); }

    // Puts the blocks into the root element as raw XML, so a caller escapes '&' itself. Each call
    // writes the same file: a path returned earlier then leads to the new content.
    std::string Write(const std::string& blocks)
    {
        const fs::path file = m_dir / "QNUIStrings.xml";
        WriteFile(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<UIStrings xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xsi:noNamespaceSchemaLocation=\"QNUIStrings.xsd\">" +
                            blocks + "</UIStrings>\n");
        return file.string();
    }

    std::string Standard()
    {
        return Write(
            "<Labels Locale=\"de\"><Label Key=\"MenuOpen\" Value=\"Öffnen\"/></Labels>"
            "<Labels Locale=\"en\">"
            "<!-- a comment between entries -->"
            "<Label Key=\"MenuOpen\" Value=\"Open\" AcceleratorPosition=\"0\" ShortcutText=\"Ctrl+O\"/>"
            "<Label Key=\"MenuSaveAs\" Value=\"Save as\" AcceleratorPosition=\"5\"/>"
            "<Label Key=\"MenuEnd\" Value=\"End\" AcceleratorPosition=\"3\" ShortcutText=\"\"/>"
            "<Label Key=\"UIDialogEmpty\" Value=\"\"/>"
            "<Label Key=\"UIDialogTwice\" Value=\"first\"/>"
            "<Label Key=\"UIDialogTwice\" Value=\"second\"/>"
            "<Label Key=\"UIDialogPlain\" Value=\"Grüße, 100%% &amp; more\" AcceleratorPosition=\"\"/>"
            "<Label Key=\"SearchConditionContains\" Value=\"contains\"/>"
            "</Labels>");
    }

    TempDir m_dir;
};

} // namespace

TEST_F(LabelFileTest, LooksUpTheTextsOfTheChosenLocale)
{
    // AcceleratorPosition counts from 0: in "Save as" position 5 is the 'a' after the blank, which
    // gives "Save &as". An empty position sets no mark and an empty shortcut adds no tab. The u8
    // literals initialise const char*, which the language allows only up to C++17.
    XercesLabelFile labels(Standard(), "en");
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"MenuOpen", "&Open\tCtrl+O"},
        {"MenuSaveAs", "Save &as"},
        {"MenuEnd", "End&"},               // the mark may stand after the last byte
        {"UIDialogEmpty", ""},             // an empty value is no miss
        {"UIDialogTwice", "first"},        // the first entry of a key wins
        {"UIDialogPlain", u8"Grüße, 100%% & more"},
        {"UIDialogUnknown", "UIDialogUnknown"},  // a miss gives the key back
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(labels.GetLabel(c.key), c.text) << c.key;
    EXPECT_EQ(labels.GetLocale(), "en");

    XercesLabelFile german(Standard(), "de");
    EXPECT_EQ(german.GetLabel("MenuOpen"), u8"Öffnen");
    // The key stands in the English block only, so a miss does not fall back to another locale.
    EXPECT_EQ(german.GetLabel("MenuSaveAs"), "MenuSaveAs");
}

TEST_F(LabelFileTest, MissingLocaleBlockFailsWithoutFallback)
{
    EXPECT_EQ(CodeOf([&] { XercesLabelFile l(Standard(), "fr"); }), 49);
    EXPECT_EQ(MessageOf([&] { XercesLabelFile l(Standard(), "fr"); }), "Locale labels not found");
    // Here the file has no block at all, while "fr" above misses among existing ones; both give
    // the same code.
    EXPECT_EQ(CodeOf([&] { XercesLabelFile l(Write(""), "en"); }), 49);
}

TEST_F(LabelFileTest, AcceleratorBeyondTheTextFailsTheLoad)
{
    const std::string file =
        Write("<Labels Locale=\"en\"><Label Key=\"K\" Value=\"abc\" AcceleratorPosition=\"4\"/></Labels>");
    // "abc" would still take position 3, the place after its last byte, so 4 is the first one
    // refused. The constructor itself throws, before any look-up. This check must come before the
    // next Write, which replaces the file.
    EXPECT_THROW(XercesLabelFile(file, "en"), std::out_of_range);
    // Not a number: the grammar already refuses it.
    const std::string bad =
        Write("<Labels Locale=\"en\"><Label Key=\"K\" Value=\"abc\" AcceleratorPosition=\"x\"/></Labels>");
    DebugCapture capture;
    EXPECT_EQ(CodeOf([&] { XercesLabelFile l(bad, "en"); }), 1);
    EXPECT_EQ(capture.CountStartingWith("Error: "), 1);
}

TEST_F(LabelFileTest, ConditionNamesCodesAndLabels)
{
    XercesLabelFile labels(Standard(), "en");
    // The index in this array is the code, so Contains is 10. Moving a name breaks the mapping in
    // both directions.
    const char* names[12] = {"Is",         "IsNot",      "BelongsTo",           "DoesNotBelongTo",
                             "IsMoreThan", "IsLessThan", "IsMoreThanOrEqualTo", "IsLessThanOrEqualTo",
                             "BeginsWith", "EndsWith",   "Contains",            "DoesNotContain"};
    for (int code = 0; code < 12; ++code) {
        EXPECT_EQ(labels.GetConditionName(code), names[code]);
        EXPECT_EQ(labels.GetConditionCode(names[code]), code);
    }
    EXPECT_EQ(labels.GetConditionLabel(10), "contains");
    EXPECT_EQ(labels.GetConditionLabel(0), "SearchConditionIs");  // not in this file: the key
    // The neighbours of the valid range 0 to 11.
    for (int code : {-1, 12}) {
        EXPECT_EQ(CodeOf([&] { labels.GetConditionName(code); }), 81);
        EXPECT_EQ(CodeOf([&] { labels.GetConditionLabel(code); }), 81);
    }
    // Names match exactly: a label text in lower case, an empty text and a trailing blank are all
    // refused.
    for (const char* name : {"contains", "", "Is "}) {
        EXPECT_EQ(CodeOf([&] { labels.GetConditionCode(name); }), 81) << name;
        EXPECT_EQ(MessageOf([&] { labels.GetConditionCode(name); }), "Invalid condition type");
    }
}

TEST_F(LabelFileTest, InstanceTakesTheLocaleFromTheConfiguration)
{
    Standard();
    CopyShippedFile(m_dir.Path(), "QNConfiguration.xsd");
    WriteFile(m_dir / "QNConfiguration.xml",
              ConfigurationHeader() +
                  "<Integers/><Strings><UsedUILocale>de</UsedUILocale></Strings><Rectangles/>"
                  "<Booleans/></Configuration>\n");
    // Instance() takes no path, so the folder with both files has to be the working directory.
    QNTest::ScopedCwd cwd(m_dir.Path());
    XercesConfigurationFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    EXPECT_EQ(XercesLabelFile::Instance().GetLabel("MenuOpen"), u8"Öffnen");

    // The change stays in memory and the loaded labels keep "de". Only the reset makes the next
    // Instance() read the locale again.
    XercesConfigurationFile::Instance().SetString("UsedUILocale", "fr");
    XercesLabelFile::ResetInstance();
    EXPECT_EQ(CodeOf([] { XercesLabelFile::Instance(); }), 49);

    // Later tests must not meet instances loaded from this temporary folder.
    XercesConfigurationFile::ResetInstance();
    XercesLabelFile::ResetInstance();
}
