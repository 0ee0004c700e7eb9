// Display language and display text: they read "DefaultLocale" from the configuration and
// the category labels from the data-element manager of the shipped profile.

#include "ProfileEnvironment.h"

#include "model/elements/CommentElement.h"
#include "model/elements/EventElement.h"
#include "model/definitions/FieldDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// Compares what elements display with the languages and category labels that the profile's manager
// supplies. SetUp looks up three language definitions, and the tests add them to elements in
// differing orders to see which one decides the text. The pointers refer to the manager's
// definitions and are not deleted here.
class Display : public RecordsTest::WithProfile {
protected:
    void SetUp() override
    {
        english = Manager().LanguageByLocale("en"); // the shipped "DefaultLocale"
        german = Manager().LanguageByLocale("de");
        french = Manager().LanguageByLocale("fr");
        // Confirms that each lookup gave the language asked for, because the tests below build on
        // English being the default one.
        ASSERT_EQ(english->GetLocale(), "en");
        ASSERT_EQ(german->GetLocale(), "de");
        ASSERT_EQ(french->GetLocale(), "fr");
    }

    // Labels are read from the profile by kind name, so the expectations hold no label wording of
    // their own.
    static std::string CategoryLabel(const char* kind)
    {
        return Manager().CategoryByName(kind)->GetLabelText();
    }

    LanguageDefinition* english = nullptr;
    LanguageDefinition* german = nullptr;
    LanguageDefinition* french = nullptr;
};

TEST_F(Display, DisplayLanguage)
{
    EventElement none;
    EXPECT_EQ(none.GetDisplayLanguage(), nullptr);

    EventElement e;
    e.AddLanguage(german);
    e.AddLanguage(french);
    EXPECT_EQ(e.GetDisplayLanguage(), german); // no default-locale language: the first one
    e.AddLanguage(english);
    EXPECT_EQ(e.GetDisplayLanguage(), english); // the default locale's even when not first
    // Without the default language the choice goes back to the first one present: German, and once
    // that is removed too, French.
    e.RemoveLanguage(english);
    e.RemoveLanguage(german);
    EXPECT_EQ(e.GetDisplayLanguage(), french);
}

TEST_F(Display, EmptyElementShowsItsCategoryLabel)
{
    std::vector<std::unique_ptr<Element>> kinds;
    kinds.push_back(std::make_unique<PersonElement>());
    kinds.push_back(std::make_unique<EventElement>());
    kinds.push_back(std::make_unique<LocationElement>());
    kinds.push_back(std::make_unique<OtherElement>());
    kinds.push_back(std::make_unique<CommentElement>());
    for (auto& e : kinds) {
        const std::string label = CategoryLabel(e->GetKindName().c_str());
        // An empty label would let the next comparison pass for an element that shows nothing at
        // all.
        EXPECT_FALSE(label.empty());
        EXPECT_EQ(e->GetDisplayText(), label) << e->GetKindName();
        e->AddLanguage(english); // a language with empty texts shows the label as well
        EXPECT_EQ(e->GetDisplayText(), label) << e->GetKindName();
    }
}

TEST_F(Display, CommentTexts)
{
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    // Texts of 20 bytes or more are cut to at most 17 bytes plus "...". In "abc\ndef..." the kept
    // 17 bytes are "abc", the line break and the 13 letters d to p. In the last case a two-byte
    // character covers bytes 17 and 18, so only the 16 bytes before it stay.
    const Case cases[] = {
        {"19 bytes whole", "abcdefghijklmnopqrs", "abcdefghijklmnopqrs"},
        {"20 bytes cut", "abcdefghijklmnopqrst", "abcdefghijklmnopq..."},
        {"line breaks become spaces", "a\r\nb", "a  b"},
        // Line breaks count in the cut and become spaces afterwards.
        {"line breaks counted", "abcdefghijklmnopqr\r\n", "abcdefghijklmnopq..."},
        {"19 bytes with line breaks whole", "abcdefghijklmnopq\r\n", "abcdefghijklmnopq  "},
        {"line break inside the kept part", "abc\ndefghijklmnopqrstuvwxyz", "abc defghijklmnop..."},
        {"cut before a split character", std::string(16, 'a') + "\xC3\xA9" "cdef",
         std::string(16, 'a') + "..."},
    };
    for (const Case& c : cases) {
        CommentElement e;
        e.AddLanguage(english);
        e.SetCommentText(english, c.text);
        EXPECT_EQ(e.GetDisplayText(), c.shown) << c.name;
    }
}

// The order is name, seen text, category label. Title and unseen text are passed over even when
// they are the only ones filled in.
TEST_F(Display, PersonFallsBackToSeenThenLabel)
{
    PersonElement p;
    p.AddLanguage(english);
    p.SetTitle(english, "Dr"); // the title is never shown
    EXPECT_EQ(p.GetDisplayText(), CategoryLabel("Person"));
    p.SetSeen(english, "on the left");
    EXPECT_EQ(p.GetDisplayText(), "on the left");
    p.SetName(english, "Ann");
    EXPECT_EQ(p.GetDisplayText(), "Ann");
    // An empty name counts as no name, so the seen text returns; the unseen text set next does not
    // take its place.
    p.SetName(english, "");
    p.SetUnseen(english, "behind");
    EXPECT_EQ(p.GetDisplayText(), "on the left");
}

TEST_F(Display, TextOfTheDisplayLanguageOnly)
{
    LocationElement l;
    l.AddLanguage(german);
    l.SetSeen(german, "Berg");
    EXPECT_EQ(l.GetDisplayText(), "Berg");
    l.SetUnseen(german, "Tal"); // only the seen text is shown
    EXPECT_EQ(l.GetDisplayText(), "Berg");
    // Once the default locale's language is there, its (empty) text decides.
    l.AddLanguage(english);
    // There is no fallback from one language to another: the German text is still present, but the
    // empty English one leads to the category label.
    EXPECT_EQ(l.GetDisplayText(), CategoryLabel("Location"));
    l.SetSeen(english, "Mountain");
    EXPECT_EQ(l.GetDisplayText(), "Mountain");

    OtherElement o;
    o.AddLanguage(french);
    o.SetSeen(french, "Chose");
    EXPECT_EQ(o.GetDisplayText(), "Chose");
}

} // namespace
