/*
 * Tests how collections of elements are written to an XML file and read back. Most tests work on a
 * file in a temporary folder: the fixture puts an empty file and its schema there, a store is
 * opened on it, and the results are checked through the store, through the raw text or through a
 * second store that has to read from disk. One test goes straight to the codec with a DOM document
 * built in memory. Elements that are read belong to the caller, so ElementList collects and frees
 * them.
 */
#include "SearchTestSupport.h"

#include "model/elements/CommentElement.h"
#include "model/elements/EventElement.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"
#include "xml/ElementXmlCodec.h"
#include "xml/XercesElementFile.h"

#include <xercesc/dom/DOM.hpp>

#include <sys/stat.h>

#include <memory>

namespace SearchTest {
namespace {

// Stops before the end of the root tag: callers add "/>" for an empty file or ">" and the
// contents. The store has to write the same bytes, because the round trip compares the whole text.
const std::string kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
    "<ElementCollections xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xsi:noNamespaceSchemaLocation=\"QNElementCollection.xsd\"";

// Checks the locale of the result, since an unknown locale can lead to the default language and
// the tests would then work with the wrong one. The check reports but does not stop, so the
// pointer is returned either way.
LanguageDefinition* Language(const std::string& locale)
{
    LanguageDefinition* l = XercesDataElementManager::Instance().LanguageByLocale(locale);
    EXPECT_EQ(l->GetLocale(), locale);
    return l;
}

// Identifies the file behind the path. A new file moved over the old one has another inode even if
// its bytes are the same, which a comparison of the text would miss.
ino_t Inode(const fs::path& p)
{
    // Zeroed first, so a failed stat gives 0 and not a random number.
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
}

// The elements of a list, freed with it.
struct ElementList {
    // Owned by this struct; raw pointers because the store fills a plain vector of them.
    std::vector<Element*> items;
    // A copy of the list would free the same elements a second time, so it is kept as a local and
    // handed on through items.
    ~ElementList()
    {
        for (Element* e : items)
            delete e;
    }
};

// Gives each test a valid file without collections in a folder of its own, and the means to
// rewrite it, read it raw or open a store on it.
class ElementFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The header names the schema without a folder, so the schema has to lie beside the XML
        // file.
        fs::copy_file(QNTest::ShippedProfileDir() / "QNElementCollection.xsd", dir / "QNElementCollection.xsd");
        Write(kHeader + "/>\n");
    }

    void Write(const std::string& text) { QNTest::WriteFile(Path(), text); }
    fs::path Path() const { return dir / "QNElementCollection.xml"; }
    std::string Text() const { return QNTest::ReadFile(Path()); }
    // Makes a new store each time. What it returns must come from the file and not from the memory
    // of an earlier store.
    std::unique_ptr<XercesElementFile> Open() { return std::make_unique<XercesElementFile>(Path().string()); }

    DebugCapture quiet;
    QNTest::TempDir dir;
};

// Writes one element of each of the five kinds, compares the file byte by byte, and then reads it
// back through a fresh store. The texts are chosen to be awkward: markup characters, outer spaces,
// a line break, a non-ASCII letter and fields left empty.
TEST_F(ElementFile, RoundTripWithTheExactLayout)
{
    LanguageDefinition* en = Language("en");
    LanguageDefinition* de = Language("de");
    LanguageDefinition* fr = Language("fr");

    PersonElement person;
    person.AddLanguage(en);
    person.SetName(en, "Ann O'Neil & <Co>");
    // The outer spaces are part of the text; indenting or trimming on the way out or in would lose
    // them.
    person.SetSeen(en, " left side ");
    EventElement event;
    // Three languages in one element, to check that their order is the same in the file and after
    // reading.
    for (LanguageDefinition* l : {de, en, fr}) {
        event.AddLanguage(l);
        event.SetSeen(l, "seen " + l->GetLocale());
        event.SetUnseen(l, "unseen " + l->GetLocale());
    }
    CommentElement comment;
    comment.AddLanguage(en);
    comment.SetCommentText(en, "first line\nsecond line");
    LocationElement location;
    location.AddLanguage(de);
    // The two escaped bytes are the UTF-8 form of one letter. The escape ends at "n" because that
    // is not a hex digit.
    location.SetSeen(de, "M\xc3\xbcnchen");
    OtherElement other;
    // A language without texts is still written, with empty tags, and so survives the round trip.
    other.AddLanguage(en);

    auto file = Open();
    // The elements live on the stack, so the store must not take them over or free them.
    file->AddCollection({&person, &event, &comment, &location, &other}, "Family");
    file->AddCollection({}, "Empty");

    EXPECT_EQ(Text(),
              kHeader + ">\n"
              "  <ElementCollection Name=\"Family\">\n"
              "    <PersonElement>\n"
              "      <Language Locale=\"en\">\n"
              "        <Title></Title>\n"
              "        <Name>Ann O'Neil &amp; &lt;Co&gt;</Name>\n"
              "        <Seen> left side </Seen>\n"
              "        <Unseen></Unseen>\n"
              "      </Language>\n"
              "    </PersonElement>\n"
              "    <EventElement>\n"
              "      <Language Locale=\"de\">\n"
              "        <Seen>seen de</Seen>\n"
              "        <Unseen>unseen de</Unseen>\n"
              "      </Language>\n"
              "      <Language Locale=\"en\">\n"
              "        <Seen>seen en</Seen>\n"
              "        <Unseen>unseen en</Unseen>\n"
              "      </Language>\n"
              "      <Language Locale=\"fr\">\n"
              "        <Seen>seen fr</Seen>\n"
              "        <Unseen>unseen fr</Unseen>\n"
              "      </Language>\n"
              "    </EventElement>\n"
              "    <CommentElement>\n"
              "      <Language Locale=\"en\">\n"
              "        <CommentText>first line\nsecond line</CommentText>\n"
              "      </Language>\n"
              "    </CommentElement>\n"
              "    <LocationElement>\n"
              "      <Language Locale=\"de\">\n"
              "        <Seen>M\xc3\xbcnchen</Seen>\n"
              "        <Unseen></Unseen>\n"
              "      </Language>\n"
              "    </LocationElement>\n"
              "    <OtherElement>\n"
              "      <Language Locale=\"en\">\n"
              "        <Seen></Seen>\n"
              "        <Unseen></Unseen>\n"
              "      </Language>\n"
              "    </OtherElement>\n"
              "  </ElementCollection>\n"
              "  <ElementCollection Name=\"Empty\"/>\n"
              "</ElementCollections>\n");

    // A fresh store reads what the first one wrote.
    auto again = Open();
    EXPECT_EQ(again->GetCollectionNames(), (std::vector<std::string>{"Family", "Empty"}));
    ElementList read;
    ASSERT_TRUE(again->GetCollection(read.items, "Family"));
    ASSERT_EQ(read.items.size(), 5u);
    // The file carries the texts but no row ids, so elements read from it count as new: dirty,
    // with id -1 and no language marked as stored.
    for (Element* e : read.items) {
        EXPECT_TRUE(e->IsDirty());
        EXPECT_EQ(e->GetElementId(), -1);
        for (LanguageDefinition* l : e->GetLanguages())
            EXPECT_FALSE(e->IsLanguageStored(l));
    }
    // The casts check two things at once: the kind of each element and that the elements come back
    // in the order they were written.
    auto* p = dynamic_cast<PersonElement*>(read.items[0]);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetLanguages(), (std::vector<LanguageDefinition*>{en}));
    EXPECT_EQ(p->GetTitle(en), "");
    EXPECT_EQ(p->GetName(en), "Ann O'Neil & <Co>");
    EXPECT_EQ(p->GetSeen(en), " left side ");
    EXPECT_EQ(p->GetUnseen(en), "");
    auto* ev = dynamic_cast<EventElement*>(read.items[1]);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->GetLanguages(), (std::vector<LanguageDefinition*>{de, en, fr}));
    EXPECT_EQ(ev->GetSeen(fr), "seen fr");
    EXPECT_EQ(ev->GetUnseen(de), "unseen de");
    auto* c = dynamic_cast<CommentElement*>(read.items[2]);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetCommentText(en), "first line\nsecond line");
    auto* loc = dynamic_cast<LocationElement*>(read.items[3]);
    ASSERT_NE(loc, nullptr);
    EXPECT_EQ(loc->GetSeen(de), "M\xc3\xbcnchen");
    auto* o = dynamic_cast<OtherElement*>(read.items[4]);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetLanguages(), (std::vector<LanguageDefinition*>{en}));

    ElementList empty;
    empty.items.push_back(new OtherElement); // replaced, not freed by the store
    // Remembered because the call drops the pointer from the list, and the test still has to free
    // the element itself.
    Element* before = empty.items[0];
    // A collection that exists but is empty gives true and an empty list; false is kept for a name
    // that is not there.
    ASSERT_TRUE(again->GetCollection(empty.items, "Empty"));
    EXPECT_TRUE(empty.items.empty());
    delete before;
}

TEST_F(ElementFile, ExistingNameIsRefusedAndLeavesTheFile)
{
    auto file = Open();
    PersonElement person;
    person.AddLanguage(Language("en"));
    file->AddCollection({&person}, "Trip");
    const std::string before = Text();
    const ino_t inode = Inode(Path());

    // The second collection is empty, so nothing but its name can be the reason for the refusal.
    const auto failure = Failure([&] { file->AddCollection({}, "Trip"); });
    EXPECT_EQ(failure, std::make_pair(131, std::string("Element collection already exists")));
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(Inode(Path()), inode); // not even rewritten

    // Names are compared exactly.
    file->AddCollection({}, "trip");
    // "trip" is a second collection beside "Trip", and the names come back in the order of adding.
    EXPECT_EQ(file->GetCollectionNames(), (std::vector<std::string>{"Trip", "trip"}));
    EXPECT_TRUE(file->HasCollection("Trip"));
    EXPECT_FALSE(file->HasCollection("TRIP"));
}

// An element text that XML cannot hold is refused with the reason and the file's name, before
// the name is looked up: the collection of that name and the file stay as they were.
TEST_F(ElementFile, TextXmlCannotHoldIsRefusedNamingTheFile)
{
    auto file = Open();
    LanguageDefinition* en = Language("en");
    PersonElement kept;
    kept.AddLanguage(en);
    kept.SetName(en, "Anna");
    file->AddCollection({&kept}, "Trip");
    const std::string before = Text();

    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    // U+0001 is not allowed in XML 1.0 even when escaped. The byte C3 opens a two-byte UTF-8
    // sequence that the string ends without completing.
    const std::vector<Case> cases = {
        {"control character", "Ann\x01", "character U+0001"},
        {"malformed UTF-8", "Ann\xc3", "malformed UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // "Trip" exists and "Beach" does not, yet both must fail with 40. An existing name alone
        // would give 131, so this shows that the text is checked first.
        for (const char* name : {"Trip", "Beach"}) {
            CommentElement comment;
            comment.AddLanguage(en);
            comment.SetCommentText(en, c.text);
            const auto failure = Failure([&] { file->AddCollection({&comment}, name); });
            EXPECT_EQ(failure.first, 40);
            // The message has to hold three things: the collection's name in quotes, the path of
            // the file and the reason.
            EXPECT_NE(failure.second.find(std::string("\"") + name + "\""), std::string::npos) << failure.second;
            EXPECT_NE(failure.second.find(Path().string()), std::string::npos) << failure.second;
            EXPECT_NE(failure.second.find(c.reason), std::string::npos) << failure.second;
        }
    }
    EXPECT_EQ(Text(), before);
    EXPECT_EQ(file->GetCollectionNames(), (std::vector<std::string>{"Trip"}));
}

TEST_F(ElementFile, RemoveAndTheEmptyFile)
{
    auto file = Open();
    EXPECT_TRUE(file->GetCollectionNames().empty());
    ElementList none;
    EXPECT_FALSE(file->GetCollection(none.items, "Nothing"));

    const ino_t inode = Inode(Path());
    // Removing a name that is not there returns false and must not replace the file, hence the
    // inode check.
    EXPECT_FALSE(file->RemoveCollection("Nothing"));
    EXPECT_EQ(Inode(Path()), inode);

    file->AddCollection({}, "A");
    file->AddCollection({}, "B");
    file->AddCollection({}, "C");
    // The middle one of three is removed, so both neighbours have to survive in their order.
    EXPECT_TRUE(file->RemoveCollection("B"));
    // Read through a new store, which shows that the removal reached the disk.
    EXPECT_EQ(Open()->GetCollectionNames(), (std::vector<std::string>{"A", "C"}));
}

// Reads a file as a user might edit it by hand, with comments at each level, a locale that is not
// known and the same locale twice.
TEST_F(ElementFile, CommentsAndUnknownLocalesWhenReading)
{
    Write(kHeader + ">\n"
          "  <!-- kept by the user -->\n"
          "  <ElementCollection Name=\"Hand\">\n"
          "    <!-- a person -->\n"
          "    <PersonElement>\n"
          "      <!-- one language -->\n"
          "      <Language Locale=\"en\">\n"
          "        <!-- texts -->\n"
          "        <Title><!-- no title --></Title>\n"
          "        <Name><!-- before -->Ann<!-- after --></Name>\n"
          "      </Language>\n"
          "      <Language Locale=\"qq\"><Seen>far</Seen></Language>\n"
          "      <Language Locale=\"en\"><Name>Anna</Name></Language>\n"
          "    </PersonElement>\n"
          "  </ElementCollection>\n"
          "</ElementCollections>\n");
    auto file = Open();
    EXPECT_EQ(file->GetCollectionNames(), (std::vector<std::string>{"Hand"}));
    ElementList read;
    ASSERT_TRUE(file->GetCollection(read.items, "Hand"));
    // The comment before the person is a node of the collection too, but must not be counted as an
    // element.
    ASSERT_EQ(read.items.size(), 1u);
    auto* p = dynamic_cast<PersonElement*>(read.items[0]);
    ASSERT_NE(p, nullptr);
    LanguageDefinition* en = Language("en");
    // The texts under the unknown locale "qq" are not dropped; they are found under the manager's
    // default language.
    LanguageDefinition* unknown = XercesDataElementManager::Instance().DefaultLanguage();
    // Two Language nodes of one locale fill one language, the later text winning.
    EXPECT_EQ(p->GetLanguages(), (std::vector<LanguageDefinition*>{en, unknown}));
    // A title holding nothing but a comment reads as empty: the words of the comment do not leak
    // into the text.
    EXPECT_EQ(p->GetTitle(en), "");
    // The first node gives "Ann" and the later one for the same locale "Anna", which replaces it
    // and is not appended.
    EXPECT_EQ(p->GetName(en), "Anna");
    EXPECT_EQ(p->GetSeen(unknown), "far");
}

// Calls the codec on a hand-made tree of four nodes: comment element, unknown element, XML
// comment, comment element. Only the first and the last may come back.
TEST(ElementCodec, NodesOfOtherNamesGiveNoElement)
{
    using namespace xercesc;
    // Has to come before the DOM calls below, which need the library to be initialised.
    XercesDataElementManager::Instance(); // the XML library is started
    // Spells the feature name "LS" in the library's own character type, which a plain char literal
    // does not have.
    static const XMLCh ls[] = {chLatin_L, chLatin_S, chNull};
    DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(ls);
    XercesTranscoder t;
    DOMDocument* doc = impl->createDocument(nullptr, t.ToXmlText("Root").c_str(), nullptr);
    DOMElement* collection = doc->createElement(t.ToXmlText("ElementCollection").c_str());
    doc->getDocumentElement()->appendChild(collection);

    ElementXmlCodec& codec = ElementXmlCodec::Instance();
    CommentElement comment;
    comment.AddLanguage(Language("en"));
    comment.SetCommentText(Language("en"), "hello");
    codec.WriteElements(doc, collection, {&comment});
    DOMElement* shape = doc->createElement(t.ToXmlText("ShapeElement").c_str());
    collection->appendChild(shape);
    collection->appendChild(doc->createComment(t.ToXmlText("note").c_str()));
    // Writing a second time appends after the existing nodes, so a valid element follows the
    // unknown ones and shows that reading goes on past them.
    codec.WriteElements(doc, collection, {&comment});

    EXPECT_EQ(codec.ReadElement(shape), nullptr);
    // Begins after the direct ReadElement call, so the lines compared below come from ReadElements
    // alone.
    DebugCapture capture;
    ElementList read;
    read.items = codec.ReadElements(collection);
    ASSERT_EQ(read.items.size(), 2u);
    for (Element* e : read.items) {
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetKind(), Element::CommentKind);
        EXPECT_EQ(static_cast<CommentElement*>(e)->GetCommentText(Language("en")), "hello");
    }
    // One line for the unknown element and none for the XML comment, which is passed over
    // silently.
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"Skipping unknown element node ShapeElement\n"}));
    // The document was created by this test, so the test frees it, and its nodes go with it.
    doc->release();
}

// A store that cannot load its file must fail in its constructor and not start out empty.
TEST_F(ElementFile, MissingOrInvalidFileFailsTheLoad)
{
    // SetUp has written a valid file, so it is removed to get the missing-file case.
    fs::remove(Path());
    EXPECT_EQ(Failure([&] { Open(); }), std::make_pair(1, std::string("Unknown exception!")));
    // The text is well-formed XML; what makes it invalid is an element that does not belong under
    // the root.
    Write(kHeader + "><Unexpected/></ElementCollections>\n");
    EXPECT_EQ(Failure([&] { Open(); }).first, 1);
}

} // namespace
} // namespace SearchTest
