// The shipped profile: every XML file validates against its grammar (with the loader and with
// xmllint), the configuration and user files hold every key the program reads, and every label
// key the sources look up stands in the English block.
//
// Rule for label keys: look labels up with a string literal, GetLabel("Key"). The scan below
// finds every such call in common/ and desktop/ and fails when the English block of
// data/profile/QNUIStrings.xml lacks the key. Keys built at run time ("SearchCondition" + name)
// are invisible to it: list those in the block by hand.

#include "XmlTestSupport.h"

#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesUserFile.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <map>
#include <regex>
#include <set>

using namespace QNXmlTest;
using QNTest::ReadFile;
using QNTest::ShippedProfileDir;
using QNTest::SourceDir;
using QNTest::TempDir;

namespace {

// Looks at the top level of the profile only and sorts the paths, so the files are checked in the
// same order on every run.
std::vector<fs::path> ShippedXmlFiles()
{
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(ShippedProfileDir())) {
        if (e.is_regular_file() && e.path().extension() == ".xml")
            files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Keys of the English block, in file order (duplicates kept).
std::vector<std::string> EnglishKeys()
{
    // Loading through ProbeStore validates the file as well, so a broken label file throws here
    // and yields no short list.
    ProbeStore store((ShippedProfileDir() / "QNUIStrings.xml").string());
    std::vector<std::string> keys;
    xercesc::DOMElement* root = store.GetDocument()->getDocumentElement();
    // The walk goes from element to element and so passes over the comments between the entries.
    for (auto* block = store.FirstChildElement(root); block; block = store.NextSiblingElement(block)) {
        // Skips the other locales without stopping, so the place of the English block in the file
        // does not matter.
        if (store.GetAttribute(block, "Locale") != "en")
            continue;
        for (auto* e = store.FirstChildElement(block); e; e = store.NextSiblingElement(e))
            keys.push_back(store.GetAttribute(e, "Key"));
    }
    return keys;
}

// Works on a copy of the profile, which keeps the shipped files out of reach of whatever a test
// changes.
class ShippedProfileTest : public ::testing::Test {
protected:
    void SetUp() override { QNTest::CopyShippedProfile(m_dir.Path()); }
    TempDir m_dir;
};

} // namespace

TEST(ShippedFiles, EveryXmlFileValidatesWithTheLoaderAndWithXmllint)
{
    const auto files = ShippedXmlFiles();
    std::set<std::string> names;
    for (const auto& f : files)
        names.insert(f.filename().string());
    // The loop below checks only what it finds, so a file missing from the profile would otherwise
    // go unnoticed.
    for (const char* needed : {"QNConfiguration.xml", "QNUser.xml", "QNUIStrings.xml"})
        EXPECT_EQ(names.count(needed), 1u) << needed;

    // Stops the test at once; without the tool each file would be reported as invalid.
    ASSERT_EQ(std::system("xmllint --version > /dev/null 2>&1"), 0) << "xmllint is not installed";
    for (const auto& file : files) {
        DebugCapture capture;
        // Declared outside the try block: when the load fails it stays empty, and the ASSERT_FALSE
        // below ends the test before a command is built from it.
        std::string grammar;
        try {
            ProbeStore store(file.string());
            // The attribute is fetched by its full name, so a file has to bind the schema-instance
            // namespace to the prefix xsi.
            grammar = store.GetAttribute(store.GetDocument()->getDocumentElement(),
                                         "xsi:noNamespaceSchemaLocation");
        } catch (const QNException& e) {
            ADD_FAILURE() << file << ": code " << e.GetCode();
        }
        // gtest evaluates the streamed text only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(capture.Lines().empty()) << file << ": " << capture.Lines().front();
        ASSERT_FALSE(grammar.empty()) << file << " names no grammar";
        EXPECT_TRUE(fs::exists(ShippedProfileDir() / grammar)) << grammar;
        // The quotes keep a path with blanks together as one argument. The exit status alone tells
        // the result, which is why the output is thrown away.
        const std::string cmd = "xmllint --noout --schema '" + (ShippedProfileDir() / grammar).string() +
                                "' '" + file.string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
}

TEST_F(ShippedProfileTest, ConfigurationHoldsEveryKeyWithUsableValues)
{
    XercesConfigurationFile c((m_dir / "QNConfiguration.xml").string());
    const std::vector<std::string> strings = {
        "RepositoryPath", "DatabasePath", "BackupPath1", "BackupPath2", "DefaultLocale", "UILocale",
        "UsedUILocale", "DefaultFont", "CaptionFont", "ConvertBMP", "ConvertTIFF", "ConvertScanner",
        "ImportPath", "RecentCountry", "ProductUpdateURL"};
    // Asks only that the key exists, as a missing one makes GetString throw. Values with further
    // rules are checked below.
    for (const auto& k : strings)
        EXPECT_NO_THROW(c.GetString(k)) << k;
    // The numbered keys run from 1 to 5 and ship empty. RecentCountry without a number is a
    // separate key, listed above.
    for (int n = 1; n <= 5; ++n) {
        EXPECT_EQ(c.GetString("ExternalImageEditor" + std::to_string(n)), "");
        EXPECT_EQ(c.GetString("RecentCountry" + std::to_string(n)), "");
    }
    // A relative path does not tie the shipped profile to the folders of one machine.
    for (const char* k : {"RepositoryPath", "DatabasePath", "BackupPath1", "BackupPath2"}) {
        const std::string path = c.GetString(k);
        EXPECT_FALSE(path.empty()) << k;
        EXPECT_TRUE(fs::path(path).is_relative()) << k << " " << path;
    }
    for (const char* k : {"DefaultLocale", "UILocale", "UsedUILocale"})
        EXPECT_EQ(c.GetString(k), "en") << k;
    EXPECT_FALSE(c.GetString("DefaultFont").empty());
    EXPECT_FALSE(c.GetString("CaptionFont").empty());
    EXPECT_EQ(c.GetString("ProductUpdateURL").rfind("https://", 0), 0u);
    for (const char* k : {"ConvertBMP", "ConvertTIFF"}) {
        const std::string v = c.GetString(k);
        EXPECT_TRUE(v == "Not set" || v == "image/png" || v == "image/jpeg") << k << " " << v;
    }
    // Unlike the two conversions above, the scanner may not be "Not set": it must name one of the
    // two formats.
    const std::string scanner = c.GetString("ConvertScanner");
    EXPECT_TRUE(scanner == "image/png" || scanner == "image/jpeg") << scanner;

    // Smallest and largest allowed value, both included: a SlideshowDelay of 1 or 300 passes, 0 or
    // 301 fails.
    const std::map<std::string, std::pair<int, int>> integers = {
        {"BrowseViewLeft", {100, 2000}},     {"BrowseViewRight", {160, 2000}},
        {"CatalogueViewLeft", {160, 2000}},  {"CatalogueViewRight", {160, 2000}},
        {"CheckViewLeft", {160, 2000}},      {"CheckViewRight", {160, 2000}},
        {"SearchViewLeft", {160, 520}},      {"SearchViewRight", {160, 2000}},
        {"MetadataPanelTop", {200, 2000}},   {"MetadataPanelBottom", {200, 2000}},
        {"ImportFileQuality", {1, 10}},      {"ImportScannerQuality", {1, 10}},
        {"ImportFileCompression", {1, 9}},   {"ImportScannerCompression", {1, 9}},
        {"SlideshowDelay", {1, 300}}};
    for (const auto& [key, range] : integers) {
        const int v = c.GetInt(key);
        EXPECT_GE(v, range.first) << key;
        EXPECT_LE(v, range.second) << key;
    }
    for (const char* k : {"MainWindowPosition", "EditorWindowPosition", "TemplateWindowPosition"}) {
        const Rectangle r = c.GetRect(k);
        // The bound itself fails, so the smallest width that passes is 201.
        EXPECT_GT(r.GetWidth(), 200) << k;
        EXPECT_GT(r.GetHeight(), 200) << k;
    }
    for (const char* k : {"MainWindowMaximized", "EditorWindowMaximized", "AdvancedMode",
                          "WindowsSelectionStyle", "SlideshowLoop", "SlideshowShuffle",
                          "SlideshowZoom", "OverspillWarningUnderstood"})
        EXPECT_NO_THROW(c.GetBool(k)) << k;
    EXPECT_TRUE(c.GetBool("FirstRun"));
}

TEST_F(ShippedProfileTest, UserFileHoldsItsKeys)
{
    XercesUserFile u((m_dir / "QNUser.xml").string());
    // Off while the product-update address is a placeholder: no browser opens unasked.
    EXPECT_FALSE(u.GetBool("UpdateCheck"));
    const int interval = u.GetInt("UpdateCheckInterval");
    EXPECT_TRUE(interval == 15 || interval == 30 || interval == 50) << interval;
    EXPECT_NO_THROW(u.GetString("LastUpdateDate"));
}

TEST_F(ShippedProfileTest, EnglishBlockLoadsThroughTheConfiguredLocale)
{
    QNTest::ScopedCwd cwd(m_dir.Path());
    // The labels take their locale from the configuration instance, so both are dropped to make
    // them load from this folder.
    XercesConfigurationFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    XercesLabelFile& labels = XercesLabelFile::Instance();
    EXPECT_EQ(labels.GetLocale(), "en");
    for (int code = 0; code < 12; ++code) {
        const std::string label = labels.GetConditionLabel(code);
        // A missing label gives its key back, so for code 0 the text "SearchConditionIs" would
        // mean that the entry is absent. The source scan in the last test cannot see these keys
        // because they are put together at run time.
        EXPECT_NE(label, "SearchCondition" + labels.GetConditionName(code)) << code;
        EXPECT_FALSE(label.empty()) << code;
    }
    XercesLabelFile::ResetInstance();
    XercesConfigurationFile::ResetInstance();
}

TEST(ShippedFiles, EnglishBlockHasNoDuplicateKeysAndKeepsTheDataElementMarker)
{
    std::map<std::string, int> seen;
    // A look-up takes the first entry of a key, so a second one would be dead text that no other
    // check reports.
    for (const auto& k : EnglishKeys())
        ++seen[k];
    for (const auto& [key, count] : seen)
        EXPECT_EQ(count, 1) << "duplicate label key " << key;
    // The marker is an XML comment, which the element walk passes over, so it is searched for in
    // the raw text.
    EXPECT_NE(ReadFile(ShippedProfileDir() / "QNUIStrings.xml").find("<!-- data-element labels -->"),
              std::string::npos);
}

TEST(ShippedFiles, EveryLabelKeyTheSourcesLookUpIsInTheEnglishBlock)
{
    const auto keys = EnglishKeys();
    const std::set<std::string> english(keys.begin(), keys.end());
    // Matches only a call whose whole argument is one literal that starts with a letter: GetLabel(
    // "MenuOpen" ) counts, GetLabel("Menu" + name) does not. The raw string needs the delimiter re
    // because the pattern itself contains a closing parenthesis followed by a quote.
    const std::regex call(R"re(GetLabel\s*\(\s*"([A-Za-z][A-Za-z0-9_.\-]*)"\s*\))re");
    std::map<std::string, std::string> missing;  // key -> first file using it
    int calls = 0;
    for (const char* top : {"common", "desktop"}) {
        const fs::path root = SourceDir() / top;
        if (!fs::exists(root))
            continue;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".hpp"))
                continue;
            // Kept in a named variable because the regex iterators point into this text and must
            // not outlive it.
            const std::string text = ReadFile(e.path());
            for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
                ++calls;
                const std::string key = (*it)[1];
                // Stores a missing key once, with the first file met, so a key used in many places
                // gives one failure.
                if (!english.count(key) && !missing.count(key))
                    missing[key] = fs::relative(e.path(), SourceDir()).string();
            }
        }
    }
    for (const auto& [key, file] : missing)
        ADD_FAILURE() << "label key " << key << " (used in " << file
                      << ") is missing from the English block of QNUIStrings.xml";
    // If both folders were absent or the pattern matched nothing, missing would stay empty and the
    // test would pass without having checked a key.
    EXPECT_GT(calls, 0);  // the scan sees at least the documented example
}
