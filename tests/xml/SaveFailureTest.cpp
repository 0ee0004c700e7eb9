// Saves that fail part-way (a full disk, a size limit, a folder that refuses files) keep the old
// file whole and name the file and the reason.

#include "XmlTestSupport.h"

#include "model/search/Search.h"
#include "model/search/SearchTerm.h"
#include "xml/QNXmlSaveException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesElementFile.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesPlatform.h"
#include "xml/XercesSearchFile.h"
#include "xml/XercesUserFile.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace QNXmlTest;
using QNTest::ReadFile;
using QNTest::TempDir;

namespace {

// Lets one test treat five unrelated store classes alike: open loads the store from a path and
// hands back a function that saves it. Loading and saving are apart so that the load runs
// unhindered in the test process and the save can run later in a restricted child.
struct StoreCase {
    const char* file;  // shipped file, copied with its grammar
    const char* grammar;
    std::function<std::function<void()>(const std::string&)> open;  // returns its save
};

// The returned function shares ownership of the store, so the store lives as long as any copy of
// that function. A unique_ptr would not do, because std::function needs a copyable target.
template <class Store>
std::function<std::function<void()>(const std::string&)> Opener()
{
    return [](const std::string& path) {
        auto store = std::make_shared<Store>(path);
        return std::function<void()>([store] { store->Save(); });
    };
}

std::vector<StoreCase> Stores()
{
    return {
        {"QNConfiguration.xml", "QNConfiguration.xsd", Opener<XercesConfigurationFile>()},
        {"QNUser.xml", "QNUser.xsd", Opener<XercesUserFile>()},
        {"QNDataElements.xml", "QNDataElements.xsd", Opener<XercesDataElementManager>()},
        {"QNSearch.xml", "QNSearch.xsd", Opener<XercesSearchFile>()},
        {"QNElementCollection.xml", "QNElementCollection.xsd", Opener<XercesElementFile>()},
    };
}

// directory_iterator promises no order, so the names are sorted to let two listings be compared
// directly.
std::vector<std::string> Entries(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs save in a child process whose files cannot grow past limit bytes (the write that
// crosses it fails with EFBIG, as on a full disk). Exit status: 0 the save failed with the
// file and a reason named, 1 it claimed success, 2 it failed otherwise.
int SaveUnderSizeLimit(const std::function<void()>& save, const std::string& file, rlim_t limit)
{
    // The limit holds for the whole process, and a lowered hard limit cannot be raised again
    // without privileges, so a child takes it. The child saves from its copy of the loaded store,
    // which leaves the store in the parent as it was.
    const pid_t child = ::fork();
    if (child == 0) {
        // By default this signal ends the process when a write crosses the limit. Ignored, it lets
        // the write return an error that the store can report.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl;
        rl.rlim_cur = limit;
        rl.rlim_max = limit;
        // Status 3 keeps a failed setup apart from the results of the save.
        if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
            ::_exit(3);
        // Stays 1 when save() returns without an exception.
        int status = 1;
        try {
            save();
        } catch (const QNXmlSaveException& e) {
            // The exception must carry the exact path, a reason that is not empty, code 1 and a
            // detail that contains the path; if one of these is wrong the status is 2.
            status = e.GetFile() == file && !e.GetReason().empty() && e.GetCode() == 1 &&
                             e.GetDetail().find(file) != std::string::npos
                         ? 0
                         : 2;
        } catch (...) {
            // No exception may leave the child, or it would go on running the copied test program.
            // For the same reason it ends with _exit, which runs no destructors or exit handlers
            // of the copied state.
            status = 2;
        }
        ::_exit(status);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    // A child ended by a signal gives 100 plus the signal number, for example 106 for SIGABRT (6),
    // so a crash never looks like one of the statuses 0 to 3.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

class SaveFailureTest : public ::testing::Test {
protected:
    // Xerces must be initialised before its parser or DOM is used.
    void SetUp() override { QN::InitializeXmlPlatform(); }
};

} // namespace

TEST_F(SaveFailureTest, EveryStoreKeepsItsOldFileWholeWhenWritesFailPartWay)
{
    // The data-element file reads its labels through the shipped configuration and labels.
    QNTest::ScopedCwd cwd(QNTest::ShippedProfileDir());
    // Instances left by an earlier test could come from another folder; after the reset they load
    // from the shipped profile.
    XercesConfigurationFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    for (const StoreCase& c : Stores()) {
        SCOPED_TRACE(c.file);
        // One folder for each store keeps the listing down to its own files.
        TempDir dir;
        CopyShippedFile(dir.Path(), c.grammar);
        CopyShippedFile(dir.Path(), c.file);
        const std::string path = (dir / c.file).string();
        const std::function<void()> save = c.open(path);
        // The shipped layout may differ from the serializer's. After this first save, before holds
        // the bytes that each later save would write, so size - 1 is truly one byte short.
        save();  // the file as this program writes it
        const std::string before = ReadFile(path);
        const std::vector<std::string> entries = Entries(dir.Path());
        // Also guards the limits below: with an empty file the unsigned size() - 1 would wrap
        // round to a huge value and limit nothing.
        ASSERT_GT(before.size(), 10u);

        DebugCapture quiet;
        // Nothing written, cut in the middle (inside a tag, in practice), one byte short.
        for (const rlim_t limit : {rlim_t(0), rlim_t(before.size() / 2), rlim_t(before.size() - 1)}) {
            SCOPED_TRACE(limit);
            EXPECT_EQ(SaveUnderSizeLimit(save, path, limit), 0);
            EXPECT_EQ(ReadFile(path), before);
            // The same entries as before the save, so a failed write also removes what it had
            // begun.
            EXPECT_EQ(Entries(dir.Path()), entries);  // no temporary file left
        }
        // With room the same save goes through.
        EXPECT_EQ(SaveUnderSizeLimit(save, path, before.size() + 4096), 1);
        EXPECT_EQ(ReadFile(path), before);
    }
    XercesConfigurationFile::ResetInstance();
    XercesLabelFile::ResetInstance();
}

// A folder that takes no new file (read-only, or gone since the load): the settings stay as
// they were and the report says where and why.
TEST_F(SaveFailureTest, FolderThatRefusesTheFileNamesTheFileAndTheReason)
{
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> refuse, restore;
        const char* reason;
    };
    // Mode 0555 leaves the files readable but lets no entry be created in the folder; the rename
    // makes the whole path vanish. The reasons are parts of the system's texts for EACCES and
    // ENOENT.
    const std::vector<Case> cases = {
        {"read-only", [](const fs::path& d) { ::chmod(d.c_str(), 0555); },
         [](const fs::path& d) { ::chmod(d.c_str(), 0755); }, "Permission denied"},
        {"gone", [](const fs::path& d) { fs::rename(d, d.string() + "-away"); },
         [](const fs::path& d) { fs::rename(d.string() + "-away", d); }, "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "read-only" && ::geteuid() == 0)
            continue;  // root writes into read-only folders
        TempDir dir;
        // A subfolder, so that it can be renamed while the temporary folder around it stays in
        // place.
        const fs::path folder = dir / "profile";
        fs::create_directory(folder);
        CopyShippedFile(folder, "QNConfiguration.xsd");
        CopyShippedFile(folder, "QNConfiguration.xml");
        const std::string path = (folder / "QNConfiguration.xml").string();
        const std::string before = ReadFile(path);
        XercesConfigurationFile configuration(path);
        // Makes the settings in memory differ from the file, so a save that got through would show
        // in the comparison with before.
        configuration.SetInt("SlideshowDelay", 7);
        // Comes after the constructor, which still needs the folder to load the file and its
        // grammar.
        c.refuse(folder);
        DebugCapture capture;
        try {
            configuration.Save();
            ADD_FAILURE() << "saved";
        } catch (const QNException& e) {
            EXPECT_EQ(e.GetCode(), 1);
            // The message stays general; the path and the reason stand in the detail.
            EXPECT_EQ(e.GetMessage(), "Unknown exception!");
            EXPECT_EQ(e.GetDetail().rfind(path + " could not be saved: ", 0), 0u) << e.GetDetail();
            EXPECT_NE(e.GetDetail().find(c.reason), std::string::npos) << e.GetDetail();
        }
        // Must come before the reads below, because in the "gone" case the path does not exist
        // until the folder is back.
        c.restore(folder);
        EXPECT_EQ(ReadFile(path), before);
        // The grammar and the configuration, with no temporary file beside them.
        EXPECT_EQ(Entries(folder).size(), 2u);
        EXPECT_EQ(capture.CountStartingWith("Fatal: "), 1);
    }
}

// The reports of failed loads and refused texts say which file and why.
TEST_F(SaveFailureTest, FailedLoadOfUserAndDataElementFilesNamesTheFileAndTheReason)
{
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> stores = {
        {"QNUser", [](const std::string& p) { XercesUserFile f(p); }},
        {"QNDataElements", [](const std::string& p) { XercesDataElementManager m(p); }},
    };
    for (const auto& [name, open] : stores) {
        SCOPED_TRACE(name);
        TempDir dir;
        CopyShippedFile(dir.Path(), name + ".xsd");
        CopyShippedFile(dir.Path(), name + ".xml");
        const std::string path = (dir / (name + ".xml")).string();
        std::string text = ReadFile(path);
        // A text of 900 bytes keeps its first 600, so the closing tag of the root element is lost
        // and the parser has to fail.
        text.resize(text.size() * 2 / 3);  // cut inside the document
        QNTest::WriteFile(path, text);
        DebugCapture quiet;
        try {
            open(path);
            ADD_FAILURE() << "a cut file loaded";
        } catch (const QNException& e) {
            EXPECT_EQ(e.GetCode(), 1);
            EXPECT_EQ(e.GetDetail().rfind(path + ": ", 0), 0u) << e.GetDetail();
            // The path is followed by a colon and a blank, so more than 10 extra characters means
            // at least 9 characters of reason.
            EXPECT_GT(e.GetDetail().size(), path.size() + 10) << e.GetDetail();
        }
    }
}

TEST_F(SaveFailureTest, TextsXmlCannotHoldAreRefusedNamingTheFile)
{
    TempDir dir;
    CopyShippedFile(dir.Path(), "QNSearch.xsd");
    CopyShippedFile(dir.Path(), "QNSearch.xml");
    CopyShippedFile(dir.Path(), "QNElementCollection.xsd");
    CopyShippedFile(dir.Path(), "QNElementCollection.xml");
    const std::string searches = (dir / "QNSearch.xml").string();
    const std::string collections = (dir / "QNElementCollection.xml").string();
    const std::string searchesBefore = ReadFile(searches);
    const std::string collectionsBefore = ReadFile(collections);
    XercesSearchFile searchFile(searches);
    XercesElementFile elementFile(collections);

    struct Case {
        const char* what;
        std::function<void()> add;
        std::string file;
    };
    // XML 1.0 allows none of these control characters, not even as a character reference. The
    // first case has a valid name and a bad term, the second a bad name and no term, so each text
    // is checked by itself.
    const std::vector<Case> cases = {
        {"search word",
         [&] {
             Search search;
             search.SetSearchType(Search::SimpleSearch);
             SearchTerm term;
             term.SetValueType("String");
             term.SetStringValue("sun\x01");
             search.AddTerm(term);
             searchFile.AddSearch(&search, "beach");
         },
         searches},
        {"search name",
         [&] {
             Search search;
             search.SetSearchType(Search::SimpleSearch);
             // The literal is split because a hex escape takes in every hex digit that follows:
             // unsplit, the 'a' and 'c' of "ach" would become part of the number.
             searchFile.AddSearch(&search, "be\x1f" "ach");
         },
         searches},
        {"collection name", [&] { elementFile.AddCollection({}, "Trip\x02"); }, collections},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.add();
            ADD_FAILURE() << "stored";
        } catch (const QNException& e) {
            EXPECT_EQ(e.GetCode(), 40);
            EXPECT_NE(e.GetMessage().find(c.file), std::string::npos) << e.GetMessage();
            // Only the common start is compared, since the cases use U+0001, U+001F and U+0002.
            EXPECT_NE(e.GetMessage().find("character U+00"), std::string::npos) << e.GetMessage();
        }
    }
    // A fresh load of the file gives the names to expect, so a refused search must not stay in
    // memory either.
    EXPECT_EQ(searchFile.GetSearchNames(), XercesSearchFile(searches).GetSearchNames());
    EXPECT_EQ(ReadFile(searches), searchesBefore);
    EXPECT_EQ(ReadFile(collections), collectionsBefore);
}

// A document the serializer refuses (a text set past the checks) fails with its reason.
TEST_F(SaveFailureTest, SerializerRefusalNamesTheFileAndKeepsIt)
{
    TempDir dir;
    CopyShippedFile(dir.Path(), "QNConfiguration.xsd");
    CopyShippedFile(dir.Path(), "QNConfiguration.xml");
    const std::string path = (dir / "QNConfiguration.xml").string();
    const std::string before = ReadFile(path);
    ProbeStore store(path);
    // Sets the text directly in the document, so the control character is first met by the
    // serializer during Save() and not by the check that gives code 40.
    store.SetElementText(store.FindElement(store.GetDocument(), "DefaultFont"), "Sans\x01");
    DebugCapture quiet;
    try {
        store.Save();
        ADD_FAILURE() << "saved a control character";
    } catch (const QNException& e) {
        EXPECT_EQ(e.GetCode(), 1);
        EXPECT_EQ(e.GetDetail().rfind(path + " could not be saved: ", 0), 0u) << e.GetDetail();
        EXPECT_EQ(e.GetDetail().find("Unrecognized"), std::string::npos) << e.GetDetail();
    }
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(Entries(dir.Path()).size(), 2u);
}
