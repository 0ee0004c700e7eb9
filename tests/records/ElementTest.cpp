// The elements as plain values: language table, texts, stored flags, dirty rule, copying.
// Languages here are free-standing definitions; nothing reads the profile.

#include "model/elements/CommentElement.h"
#include "model/elements/EventElement.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Supplies language definitions for tests that exercise elements without a profile. Elements refer
// to languages by pointer, so a test declares this before its elements and the definitions outlive
// them. Tests then add, remove, copy and compare languages by the addresses of these members,
// while the texts, the stored flags and the dirty flag are observed through the element's own
// methods.
struct Languages {
    // The second value, 0, makes this a language that does not count as set: HasAllLanguages skips
    // it.
    LanguageDefinition notSet{"xx", 0, false, "", false};
    LanguageDefinition en{"en", 38, true, "", true};
    LanguageDefinition de{"de", 31, true, "", true};
    LanguageDefinition fr{"fr", 46, true, "", true};
};

// The order matters: the position in the vector equals the number GetKind returns, from 0 for a
// person to 4 for a comment.
std::vector<std::unique_ptr<Element>> OneOfEachKind()
{
    std::vector<std::unique_ptr<Element>> v;
    v.push_back(std::make_unique<PersonElement>());
    v.push_back(std::make_unique<EventElement>());
    v.push_back(std::make_unique<LocationElement>());
    v.push_back(std::make_unique<OtherElement>());
    v.push_back(std::make_unique<CommentElement>());
    return v;
}

TEST(Element, NewElementOfEachKind)
{
    const char* names[] = {"Person", "Event", "Location", "Other", "Comment"};
    auto kinds = OneOfEachKind();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        const Element& e = *kinds[i];
        EXPECT_EQ(e.GetKind(), i);
        EXPECT_EQ(e.GetKindName(), names[i]);
        // A new element starts dirty, although it has neither an id nor a language.
        EXPECT_TRUE(e.IsDirty());
        EXPECT_EQ(e.GetElementId(), -1);
        EXPECT_FALSE(e.IsStored());
        EXPECT_TRUE(e.GetLanguages().empty());
        // Nothing is required, so even an element without languages meets the condition.
        EXPECT_TRUE(e.HasAllLanguages({}));
        EXPECT_FALSE(e.HasLanguage(nullptr));
    }
}

// Add, remove and the stored flag behave alike for every kind.
TEST(Element, LanguageTableOfEachKind)
{
    Languages l;
    for (auto& element : OneOfEachKind()) {
        Element& e = *element;
        SCOPED_TRACE(e.GetKindName());
        // A new element is dirty already, so the flag is cleared first; otherwise the check after
        // the refused calls could not tell whether one of them had set it.
        e.SetDirty(false);
        EXPECT_FALSE(e.AddLanguage(nullptr));
        EXPECT_FALSE(e.RemoveLanguage(&l.en));
        EXPECT_FALSE(e.RemoveLanguage(nullptr));
        EXPECT_FALSE(e.SetLanguageStored(&l.en, true));
        EXPECT_FALSE(e.HasLanguage(&l.en)); // setting the flag never adds the language
        EXPECT_FALSE(e.IsLanguageStored(&l.en));
        EXPECT_FALSE(e.IsDirty());

        EXPECT_TRUE(e.AddLanguage(&l.en));
        EXPECT_TRUE(e.IsDirty());
        EXPECT_TRUE(e.HasLanguage(&l.en));
        EXPECT_FALSE(e.IsLanguageStored(&l.en));

        // Cleared again to show that the stored flag is bookkeeping only: changing it leaves the
        // element clean.
        e.SetDirty(false);
        EXPECT_TRUE(e.SetLanguageStored(&l.en, true));
        EXPECT_TRUE(e.IsLanguageStored(&l.en));
        EXPECT_FALSE(e.IsDirty());

        EXPECT_FALSE(e.AddLanguage(&l.en)); // present already: flag and dirty untouched
        EXPECT_TRUE(e.IsLanguageStored(&l.en));
        EXPECT_FALSE(e.IsDirty());

        EXPECT_TRUE(e.AddLanguage(&l.de));
        // Languages are listed in the order in which they were added.
        EXPECT_EQ(e.GetLanguages(), (std::vector<LanguageDefinition*>{&l.en, &l.de}));

        e.SetDirty(false);
        EXPECT_TRUE(e.RemoveLanguage(&l.en));
        EXPECT_TRUE(e.IsDirty());
        EXPECT_FALSE(e.HasLanguage(&l.en));
        EXPECT_EQ(e.GetLanguages(), (std::vector<LanguageDefinition*>{&l.de}));

        // A language added again starts over: empty texts, not stored.
        EXPECT_TRUE(e.AddLanguage(&l.en));
        // The flag was set to true before the removal, so false here proves that removing a
        // language discards its flag too.
        EXPECT_FALSE(e.IsLanguageStored(&l.en));

        // Given an id first, so that Reset has something to undo: the languages go, the id returns
        // to -1 and the element ends up dirty, as a new one is.
        e.SetElementId(12);
        e.Reset();
        EXPECT_TRUE(e.GetLanguages().empty());
        EXPECT_EQ(e.GetElementId(), -1);
        EXPECT_TRUE(e.IsDirty());
    }
}

// Languages are told apart by definition identity, not by their codes.
TEST(Element, LanguagesAreComparedByIdentity)
{
    Languages l;
    // Equal to l.en in every value, but a different object.
    LanguageDefinition otherEnglish{"en", 38, true, "", true};
    EventElement e;
    e.AddLanguage(&l.en);
    EXPECT_FALSE(e.HasLanguage(&otherEnglish));
    EXPECT_FALSE(e.SetSeen(&otherEnglish, "x"));
    // Since only the address counts, the element now holds two languages with the code "en".
    EXPECT_TRUE(e.AddLanguage(&otherEnglish));
    EXPECT_EQ(e.GetLanguages().size(), 2u);
}

// Each text accessor pair of each kind reaches its own text; setters refuse absent languages
// and mark the element dirty even when the text does not change.
TEST(Element, TextAccessorsOfEachKind)
{
    Languages l;
    PersonElement person;
    EventElement event;
    LocationElement location;
    OtherElement other;
    CommentElement comment;

    using Getter = std::function<std::string(const LanguageDefinition*)>;
    using Setter = std::function<bool(const LanguageDefinition*, const std::string&)>;
    // One row per text: the element that holds it and the accessor pair to reach it. Rows of the
    // same kind share an element, so the person appears in four of them.
    struct Text {
        const char* name;
        Element* element;
        Getter get;
        Setter set;
    };
    // The lambdas capture the elements by reference, so the table is valid only while they exist.
    // Wrapping them in std::function gives accessors of different classes one common type for the
    // loops below.
    const std::vector<Text> texts = {
        {"person title", &person, [&](auto* x) { return person.GetTitle(x); },
         [&](auto* x, auto& t) { return person.SetTitle(x, t); }},
        {"person name", &person, [&](auto* x) { return person.GetName(x); },
         [&](auto* x, auto& t) { return person.SetName(x, t); }},
        {"person seen", &person, [&](auto* x) { return person.GetSeen(x); },
         [&](auto* x, auto& t) { return person.SetSeen(x, t); }},
        {"person unseen", &person, [&](auto* x) { return person.GetUnseen(x); },
         [&](auto* x, auto& t) { return person.SetUnseen(x, t); }},
        {"event seen", &event, [&](auto* x) { return event.GetSeen(x); },
         [&](auto* x, auto& t) { return event.SetSeen(x, t); }},
        {"event unseen", &event, [&](auto* x) { return event.GetUnseen(x); },
         [&](auto* x, auto& t) { return event.SetUnseen(x, t); }},
        {"location seen", &location, [&](auto* x) { return location.GetSeen(x); },
         [&](auto* x, auto& t) { return location.SetSeen(x, t); }},
        {"location unseen", &location, [&](auto* x) { return location.GetUnseen(x); },
         [&](auto* x, auto& t) { return location.SetUnseen(x, t); }},
        {"other seen", &other, [&](auto* x) { return other.GetSeen(x); },
         [&](auto* x, auto& t) { return other.SetSeen(x, t); }},
        {"other unseen", &other, [&](auto* x) { return other.GetUnseen(x); },
         [&](auto* x, auto& t) { return other.SetUnseen(x, t); }},
        {"comment text", &comment, [&](auto* x) { return comment.GetCommentText(x); },
         [&](auto* x, auto& t) { return comment.SetCommentText(x, t); }},
    };

    // Absent language: refused, nothing added, nothing marked.
    for (const Text& t : texts) {
        SCOPED_TRACE(t.name);
        // Cleared for each row, so that a refused setter that still marked the element would be
        // noticed.
        t.element->SetDirty(false);
        EXPECT_FALSE(t.set(&l.en, "text"));
        EXPECT_FALSE(t.set(nullptr, "text"));
        EXPECT_EQ(t.get(&l.en), "");
        EXPECT_EQ(t.get(nullptr), "");
        EXPECT_FALSE(t.element->HasLanguage(&l.en));
        EXPECT_FALSE(t.element->IsDirty());
    }

    // The casts give the braced list a single element type; pointers to different classes would
    // not deduce to one.
    for (Element* e : {static_cast<Element*>(&person), static_cast<Element*>(&event),
                       static_cast<Element*>(&location), static_cast<Element*>(&other),
                       static_cast<Element*>(&comment)}) {
        e->AddLanguage(&l.en);
        e->AddLanguage(&l.de);
    }
    // Every text gets its own value in each language ...
    for (const Text& t : texts) {
        // A language just added starts with empty texts.
        EXPECT_EQ(t.get(&l.en), "") << t.name;
        EXPECT_TRUE(t.set(&l.en, std::string(t.name) + " en")) << t.name;
        EXPECT_TRUE(t.set(&l.de, std::string(t.name) + " de")) << t.name;
    }
    // ... and no setter writes into another text or language.
    for (const Text& t : texts) {
        // Reading starts only after the loop above has written every text. Had "person seen"
        // landed in the name, for example, the row "person name" would now return the wrong
        // string.
        EXPECT_EQ(t.get(&l.en), std::string(t.name) + " en");
        EXPECT_EQ(t.get(&l.de), std::string(t.name) + " de");
        // French was never added, and reading an absent language gives an empty string, not an
        // error.
        EXPECT_EQ(t.get(&l.fr), "");
    }
    // An unchanged text still marks the element dirty.
    for (const Text& t : texts) {
        t.element->SetDirty(false);
        // Writes back the value just read. The setter does not compare old and new text, so
        // callers cannot use the dirty flag to detect a real change.
        EXPECT_TRUE(t.set(&l.en, t.get(&l.en)));
        EXPECT_TRUE(t.element->IsDirty()) << t.name;
    }
    // Texts have no length limit and keep any bytes.
    const std::string longText = std::string(10000, 'x') + "\xC3\xA9\r\n'\"";
    EXPECT_TRUE(comment.SetCommentText(&l.en, longText));
    EXPECT_EQ(comment.GetCommentText(&l.en), longText);
}

TEST(Element, HasAllLanguagesIgnoresNotSetLanguages)
{
    Languages l;
    // A second way of not being set, with a value below 0, next to the 0 of l.notSet.
    LanguageDefinition negative{"zz", -1, false, "", false};
    LocationElement e;
    e.AddLanguage(&l.en);
    e.AddLanguage(&l.de);
    EXPECT_TRUE(e.HasAllLanguages({}));
    EXPECT_TRUE(e.HasAllLanguages({&l.en}));
    // The order of the required languages plays no part, and neither do further languages the
    // element has.
    EXPECT_TRUE(e.HasAllLanguages({&l.de, &l.en}));
    EXPECT_TRUE(e.HasAllLanguages({&l.en, &l.notSet, &negative})); // DBCode 0 and below ignored
    EXPECT_FALSE(e.HasAllLanguages({&l.en, &l.fr}));
    // An ignored language does not make up for a missing one: French is absent, so the answer is
    // false.
    EXPECT_FALSE(e.HasAllLanguages({&l.fr, &l.notSet}));
    // With the unset language skipped, nothing is left to require, and an element without
    // languages passes.
    EXPECT_TRUE(EventElement().HasAllLanguages({&l.notSet}));
    EXPECT_FALSE(EventElement().HasAllLanguages({&l.en}));
}

TEST(Element, ElementIdMarksDirty)
{
    OtherElement e;
    e.SetDirty(false);
    // The number is beyond the 32-bit range, which ends at 4294967295 even without a sign, so an
    // id narrowed on the way would come back different.
    e.SetElementId(5000000000L); // ids are 64-bit
    EXPECT_TRUE(e.IsDirty());
    EXPECT_TRUE(e.IsStored());
    EXPECT_EQ(e.GetElementId(), 5000000000L);
    // IsStored follows the id: going back to -1 makes the element count as not stored again.
    e.SetElementId(-1);
    EXPECT_FALSE(e.IsStored());
}

// The persistence classes derive from the kinds: copying between a kind and such a subclass
// works both ways.
class StoredEvent : public EventElement {
public:
    // A field that only the subclass knows. Copying from a plain event must leave it as it is.
    long imageId = -1;
    bool RemoveLanguage(const LanguageDefinition* language) override
    {
        // Counts calls that arrive through the virtual method, which reveals whether CopyFrom
        // removes languages on its way.
        ++removed;
        return EventElement::RemoveLanguage(language);
    }
    void Reset() override
    {
        EventElement::Reset();
        // If CopyFrom reset its target, this line would turn the image id from 3 to -1 and the
        // test below would notice.
        imageId = -1;
    }
    int removed = 0;
};

// Source and target overlap in one language, which gives three outcomes: English is added, German
// is overwritten and French, unknown to the source, stays untouched.
TEST(Element, CopyFromMergesLanguagesOfTheSameKind)
{
    Languages l;
    EventElement source;
    source.AddLanguage(&l.en);
    source.AddLanguage(&l.de);
    source.SetSeen(&l.en, "seen A");
    source.SetUnseen(&l.en, "unseen A");
    source.SetSeen(&l.de, "seen B");
    source.SetUnseen(&l.de, "");
    // Stored in the source, but the target has no stored English yet, so this flag must not travel
    // with the texts.
    source.SetLanguageStored(&l.en, true);
    source.SetElementId(7);

    StoredEvent target;
    target.imageId = 3;
    target.AddLanguage(&l.de);
    target.AddLanguage(&l.fr);
    target.SetSeen(&l.de, "old seen B");
    target.SetUnseen(&l.de, "old unseen B");
    target.SetSeen(&l.fr, "seen C");
    target.SetLanguageStored(&l.de, true);
    target.SetLanguageStored(&l.fr, true);
    target.SetElementId(9);
    // Cleared so that the dirty flag checked later can only come from CopyFrom.
    target.SetDirty(false);

    target.CopyFrom(&source);

    const auto langs = target.GetLanguages();
    // The union of both tables: English and German from the source, German and French from the
    // target.
    EXPECT_EQ(langs.size(), 3u);
    EXPECT_TRUE(target.HasAllLanguages({&l.en, &l.de, &l.fr}));
    EXPECT_FALSE(target.IsLanguageStored(&l.en)); // added: not stored, whatever the source said
    EXPECT_TRUE(target.IsLanguageStored(&l.de));
    EXPECT_TRUE(target.IsLanguageStored(&l.fr));
    EXPECT_EQ(target.GetSeen(&l.en), "seen A");
    EXPECT_EQ(target.GetUnseen(&l.en), "unseen A");
    EXPECT_EQ(target.GetSeen(&l.de), "seen B");
    EXPECT_EQ(target.GetUnseen(&l.de), ""); // an empty text replaces too
    EXPECT_EQ(target.GetSeen(&l.fr), "seen C");
    EXPECT_TRUE(target.IsDirty());
    // The target keeps its own id 9 and does not take over 7: CopyFrom transfers content, not
    // identity.
    EXPECT_EQ(target.GetElementId(), 9);
    EXPECT_EQ(target.imageId, 3);
    // German was updated in place. Removing and adding it again would also have lost its stored
    // flag, as added languages start out not stored.
    EXPECT_EQ(target.removed, 0);

    // From the subclass into a plain kind, through the reference form.
    EventElement copy;
    copy.CopyFrom(target);
    EXPECT_EQ(copy.GetLanguages().size(), 3u);
    EXPECT_EQ(copy.GetSeen(&l.fr), "seen C");
    // The id stays -1 here as well, although the source has one, so the copy counts as a new
    // element.
    EXPECT_EQ(copy.GetElementId(), -1);
}

TEST(Element, CopyFromIgnoresOtherKinds)
{
    Languages l;
    LocationElement location;
    location.AddLanguage(&l.en);
    location.SetSeen(&l.en, "a place");
    EventElement event;
    event.SetDirty(false);
    // Both kinds have seen and unseen texts, yet the kind decides: a different one is ignored
    // without adding a language or marking the element dirty. Null is treated the same way.
    event.CopyFrom(&location);
    event.CopyFrom(nullptr);
    EXPECT_TRUE(event.GetLanguages().empty());
    EXPECT_FALSE(event.IsDirty());

    // Every kind copies each of its texts.
    PersonElement person;
    person.AddLanguage(&l.en);
    person.SetTitle(&l.en, "Dr");
    person.SetName(&l.en, "Ann");
    person.SetSeen(&l.en, "left");
    person.SetUnseen(&l.en, "behind");
    PersonElement personCopy;
    personCopy.CopyFrom(person);
    EXPECT_EQ(personCopy.GetTitle(&l.en), "Dr");
    EXPECT_EQ(personCopy.GetName(&l.en), "Ann");
    EXPECT_EQ(personCopy.GetSeen(&l.en), "left");
    EXPECT_EQ(personCopy.GetUnseen(&l.en), "behind");

    CommentElement comment;
    comment.AddLanguage(&l.de);
    comment.SetCommentText(&l.de, "Text");
    CommentElement commentCopy;
    commentCopy.CopyFrom(comment);
    EXPECT_EQ(commentCopy.GetCommentText(&l.de), "Text");

    OtherElement other;
    other.AddLanguage(&l.fr);
    other.SetUnseen(&l.fr, "u");
    OtherElement otherCopy;
    otherCopy.CopyFrom(other);
    EXPECT_EQ(otherCopy.GetUnseen(&l.fr), "u");
}

// Assignment replaces where CopyFrom merges: the German language b had before is gone, and the
// stored flag, the id and the dirty state come from a.
TEST(Element, CopyAssignmentCopiesEverything)
{
    Languages l;
    PersonElement a;
    a.AddLanguage(&l.en);
    a.SetName(&l.en, "Ann");
    a.SetLanguageStored(&l.en, true);
    a.SetElementId(4);
    // a is made clean while b is still dirty from its setup, so a clean b afterwards shows that
    // the dirty flag was copied too.
    a.SetDirty(false);

    PersonElement b;
    b.AddLanguage(&l.de);
    b = a;
    EXPECT_EQ(b.GetLanguages(), (std::vector<LanguageDefinition*>{&l.en}));
    EXPECT_EQ(b.GetName(&l.en), "Ann");
    EXPECT_TRUE(b.IsLanguageStored(&l.en));
    EXPECT_EQ(b.GetElementId(), 4);
    EXPECT_FALSE(b.IsDirty());

    // The copy is independent of the original.
    b.SetName(&l.en, "Bob");
    EXPECT_EQ(a.GetName(&l.en), "Ann");
    // The copy constructor gives the same content as the assignment.
    const PersonElement c(a);
    EXPECT_EQ(c.GetName(&l.en), "Ann");
}

// Each carriage return and each line feed becomes one space, so "\r\n" turns into two and the byte
// count stays the same. Tabs are not treated as line breaks.
TEST(Element, RemoveLineBreaksKeepsTheLength)
{
    const EventElement e;
    EXPECT_EQ(e.RemoveLineBreaks("a\r\nb"), "a  b");
    EXPECT_EQ(e.RemoveLineBreaks("\n\n\r"), "   ");
    EXPECT_EQ(e.RemoveLineBreaks("plain\ttext"), "plain\ttext");
    EXPECT_EQ(e.RemoveLineBreaks(""), "");
}

TEST(Element, ShortenDisplayText)
{
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    const std::string a17(17, 'a');
    // The kept part is at most 17 bytes and ends before a character that would be split. With 15
    // letters and a three-byte character on bytes 16 to 18, it goes back to 15; with 14 letters
    // and a four-byte one on bytes 15 to 18, to 14. Ten two-byte characters make 20 bytes, and
    // byte 17 would split the ninth, so eight remain. A run of continuation bytes has no character
    // start to go back to, so all 17 bytes stay.
    const Case cases[] = {
        {"empty", "", ""},
        {"19 bytes whole", std::string(19, 'x'), std::string(19, 'x')},
        {"20 bytes cut", std::string(20, 'x'), std::string(17, 'x') + "..."},
        {"long ASCII cut", std::string(500, 'y'), std::string(17, 'y') + "..."},
        // A two-byte character over bytes 17 and 18 is not split.
        {"two-byte character at the cut", std::string(16, 'a') + "\xC3\xA9" + "bbb",
         std::string(16, 'a') + "..."},
        // A two-byte character ending at byte 17 stays.
        {"two-byte character before the cut", std::string(15, 'a') + "\xC3\xA9" + "bbb",
         std::string(15, 'a') + "\xC3\xA9" + "..."},
        {"three-byte character at the cut", std::string(15, 'a') + "\xE2\x82\xAC" + "bb",
         std::string(15, 'a') + "..."},
        {"four-byte character at the cut", std::string(14, 'a') + "\xF0\x9F\x98\x80" + "bb",
         std::string(14, 'a') + "..."},
        {"only multi-byte characters", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4"
                                       "\xC3\xB6\xC3\xBC\xC3\xA4",
         "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6..."},
        // Bytes that are not UTF-8 are cut where they stand.
        {"continuation bytes only", std::string(20, '\x80'), std::string(17, '\x80') + "..."},
        {"19 bytes with multi-byte characters whole", std::string(17, 'a') + "\xC3\xA9",
         std::string(17, 'a') + "\xC3\xA9"},
    };
    // The method is static and works on the bytes alone, so neither an element nor a language is
    // needed here.
    for (const Case& c : cases)
        EXPECT_EQ(Element::ShortenDisplayText(c.text), c.shown) << c.name;
}

} // namespace
