/*
 * Turns the descriptive metadata of an imported picture into catalogue data: record values,
 * authors, a distributor, elements and rights limits. Reading needs only the file's comments; the
 * constructor then mends and limits the values and settles on one content language for text that
 * names none. Texts for authors, companies, elements and limits pass through one cutting step. A
 * cut text or an unknown language or country adds a line to a shared list of notes instead of
 * failing the import. Authors, companies, elements and limits are each filled only when the
 * picture has none of that group yet.
 */
#include "import/ImportMetadataMapper.h"

#include "core/Image.h"
#include "core/ImageManager.h"
#include "filecomments/QNImageComments.h"
#include "model/exceptions/QNException.h"
#include "filecomments/ReadMetadataFromFileComments.h"
#include "model/records/Author.h"
#include "model/elements/CommentElement.h"
#include "model/records/Company.h"
#include "model/definitions/CountryDefinition.h"
#include "model/definitions/CountryNames.h"
#include "model/definitions/DataElementManager.h"
#include "model/definitions/EnumerationOption.h"
#include "model/elements/EventElement.h"
#include "model/records/ImageRecord.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/records/Limit.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <utility>

using namespace QN;

namespace {

// These codes select options of the "MetadataLimitType" enumeration in AddLimits, so they must
// stay in step with that enumeration's definitions.
constexpr int ExclusiveRightsCode = 1;
constexpr int LicenceCode = 3;

std::string Lower(std::string text)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes of 0x80 and above become where char is signed.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The parts of a location that it has, joined by ", ".
std::string LocationText(const DescriptiveMetadata::Location& l)
{
    std::string text;
    for (const std::string* part : {&l.sublocation, &l.city, &l.region, &l.country}) {
        // Empty parts are passed over before the separator is added, so no stray comma appears:
        // only city "Porto" and country "Portugal" give "Porto, Portugal".
        if (part->empty())
            continue;
        if (!text.empty())
            text += ", ";
        text += *part;
    }
    return text;
}

} // namespace

// Settles m_first before anything else can use it. The preferred language counts only when it is
// active and has a positive database code; otherwise the first active language with such a code is
// taken. When there is none, m_first stays null, which AddElements and AddLimits both check for.
ImportMetadataMapper::ImportMetadataMapper(DescriptiveMetadata values, DataElementManager& elements,
                                           const std::string& firstLocale)
    : m_values(std::move(values)), m_elements(elements)
{
    LanguageDefinition* preferred = elements.LanguageByLocale(firstLocale);
    if (preferred && preferred->IsActive() && preferred->GetDBCode() > 0) {
        m_first = preferred;
    } else {
        for (LanguageDefinition* language : elements.ActiveLanguages())
            if (language && language->GetDBCode() > 0) {
                m_first = language;
                break;
            }
    }
    // What XMP cannot carry is mended here, where it enters, so that the catalogue's copies
    // can carry every text.
    m_values.MendCharacters(m_values.notes);
    // Values from ReadDescriptions were limited once already, but mending can make two different
    // texts equal, so repeats are dropped again afterwards. Lists that are already within the
    // limit add no second "left out" note.
    LimitLists(m_values);
    // Copied last, because mending and limiting both write to the notes inside m_values. From here
    // on the methods add to m_notes directly, and that is the list Notes() returns.
    m_notes = m_values.notes;
}

ImportMetadataMapper ImportMetadataMapper::FromComments(const QNImageComments& comments, DataElementManager& elements,
                                                        const std::string& firstLocale)
{
    return ImportMetadataMapper(ReadDescriptions(comments), elements, firstLocale);
}

// Works in place on the lists of values and adds its notes to values.notes. It needs no catalogue,
// so a worker can call it through ReadDescriptions.
void ImportMetadataMapper::LimitLists(DescriptiveMetadata& values)
{
    // A file of a million keywords made a million elements, each its own row.
    auto limit = [&](std::vector<std::string>& list, const char* what) {
        // Compacts the list in one pass: kept is the next free slot and never runs ahead of i. For
        // a, b, a, c the second a is skipped, c moves from index 3 to 2, and the list is resized
        // to 3. Order is kept, and the set spares a search of the list for each entry.
        std::unordered_set<std::string> seen;
        std::size_t kept = 0;
        std::size_t beyond = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (seen.count(list[i]))
                continue;
            if (kept == MostListEntries) {
                ++beyond;
                continue;
            }
            // The set must take its copy before the move below, which leaves list[i] without a
            // dependable value. Later rounds look only at higher indexes, so the emptied slot is
            // not read again.
            seen.insert(list[i]);
            if (i != kept)
                list[kept] = std::move(list[i]);
            ++kept;
        }
        list.resize(kept);
        if (beyond > 0)
            values.notes.push_back(std::to_string(beyond) + " " + what + " left out (a picture keeps at most " +
                                   std::to_string(MostListEntries) + ")");
    };
    limit(values.keywords, "keywords");
    limit(values.persons, "persons shown");
    // Each creator becomes an author of the address book: 100,000 names in one file made as
    // many. The first creator stays first (the contact info is the first creator's).
    std::vector<std::string> creators;
    // With no creator at all nothing is pooled, so an empty name is not run through the limit.
    // When only other creators exist, the empty main creator still takes the first place, and so
    // none of the others inherits its title and contact info.
    if (!values.creator.empty() || !values.otherCreators.empty()) {
        creators.reserve(values.otherCreators.size() + 1);
        creators.push_back(std::move(values.creator));
        for (std::string& other : values.otherCreators)
            creators.push_back(std::move(other));
        limit(creators, "creators");
        // front() is valid here: at least one entry was pushed, and the first entry of a list is
        // kept whatever it holds. The limit covers the main creator too, leaving at most
        // MostListEntries - 1 others.
        values.creator = std::move(creators.front());
        values.otherCreators.assign(std::make_move_iterator(creators.begin() + 1),
                                    std::make_move_iterator(creators.end()));
    }
}

// Turns a failed read into a note, so the caller gets an empty set of descriptions rather than an
// exception. QNException is caught separately because its text comes from GetMessage().
DescriptiveMetadata ImportMetadataMapper::ReadDescriptions(const QNImageComments& comments)
{
    DescriptiveMetadata values;
    try {
        values = comments.GetDescriptive();
    } catch (const QNException& e) {
        values = DescriptiveMetadata();
        values.notes.push_back("its IPTC and XMP descriptions could not be read (" + e.GetMessage() + ")");
    } catch (const std::exception& e) {
        // Whatever the library makes of damaged metadata, the picture is imported without it.
        values = DescriptiveMetadata();
        values.notes.push_back(std::string("its IPTC and XMP descriptions could not be read (") + e.what() + ")");
    }
    LimitLists(values);
    return values;
}

// Walks whole UTF-8 sequences and stops at whichever limit is reached first. With a limit of 2
// bytes, "né" (3 bytes) gives "n": the two-byte é would end at byte 3, so it is left out whole
// rather than split.
std::string ImportMetadataMapper::Cut(const std::string& text, std::size_t characters, std::size_t bytes)
{
    std::size_t at = 0;
    std::size_t count = 0;
    while (at < text.size() && count < characters) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // The lead byte gives the length of the sequence; a byte that matches none of the first
        // three forms is taken as four bytes long.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        if (at + length > bytes)
            break;
        // The minimum keeps the position inside the text when its last sequence is incomplete.
        at += std::min(length, text.size() - at);
        ++count;
    }
    return text.substr(0, at);
}

// Cuts to the character limit and to TextBytes, and notes it when something was lost. Callers that
// pass TextBytes as the character count are in effect limited by bytes alone, since a character
// takes at least one byte.
std::string ImportMetadataMapper::Fit(const std::string& text, std::size_t characters, const char* field)
{
    const std::string cut = Cut(text, characters, TextBytes);
    // The cut text is a prefix of the original, so comparing sizes is enough to tell whether
    // anything went. The note counts the bytes that are not UTF-8 continuation bytes, which gives
    // the characters really kept; that can be fewer than asked for when the byte limit came first.
    if (cut.size() != text.size())
        m_notes.push_back(std::string("the ") + field + " was cut to " +
                          std::to_string(std::count_if(cut.begin(), cut.end(),
                                                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; })) +
                          " characters");
    return cut;
}

// Finds the catalogue language for a tag, or null when there is no active one. The full tag is
// tried first, then its primary part: "de-AT" is looked up as "de-at" and then as "de". An empty
// tag counts as the default, and the result is then m_first, which may itself be null.
LanguageDefinition* ImportMetadataMapper::LanguageOf(const std::string& tag)
{
    if (tag == "x-default" || tag.empty())
        return m_first;
    auto active = [&](LanguageDefinition* l) { return l && l->GetDBCode() > 0 && l->IsActive() ? l : nullptr; };
    const std::string lower = Lower(tag);
    if (LanguageDefinition* exact = active(m_elements.LanguageByLocale(lower)))
        return exact;
    const std::string primary = lower.substr(0, lower.find_first_of("-_"));
    return active(m_elements.LanguageByLocale(primary));
}

// An empty text gives null without a note, as the file simply said nothing; a text that matches no
// country gives null and a note. Callers therefore set a country only on a non-null result.
CountryDefinition* ImportMetadataMapper::CountryOf(const std::string& text, const char* field)
{
    if (text.empty())
        return nullptr;
    // By its code or any name the export knows too, so that a copy says what the file said.
    if (CountryDefinition* country = CountryNames::Find(text, m_elements))
        return country;
    m_notes.push_back(std::string("the country \"") + text + "\" of the " + field + " is not one of the catalogue");
    return nullptr;
}

// Yields at most one text for each catalogue language, since tags can meet in one: "en-GB" and
// "en-US" may both fall back to "en", and then the later text stays.
std::vector<std::pair<LanguageDefinition*, std::string>>
ImportMetadataMapper::Languages(const DescriptiveMetadata::LanguageTexts& texts, std::size_t characters,
                                const char* field)
{
    std::vector<std::pair<LanguageDefinition*, std::string>> result;
    for (const auto& entry : texts) {
        // A default that repeats the text of a language the catalogue has is that language's
        // copy: it does not stand for the first language too.
        if (entry.first == "x-default" &&
            std::any_of(texts.begin(), texts.end(), [&](const auto& other) {
                return other.first != "x-default" && other.second == entry.second && LanguageOf(other.first);
            }))
            continue;
        LanguageDefinition* language = LanguageOf(entry.first);
        if (!language) {
            m_notes.push_back(std::string("the ") + field + " in the language \"" + entry.first +
                              "\" was left out: the catalogue does not have that language");
            continue;
        }
        const std::string text = Fit(entry.second, characters, field);
        auto same = std::find_if(result.begin(), result.end(), [&](const auto& r) { return r.first == language; });
        if (same == result.end())
            result.emplace_back(language, text);
        else if (entry.first != "x-default")
            same->second = text; // the language's own text over the default
    }
    return result;
}

// Order decides precedence: the Exif values carried in XMP go in first, and the separate creation
// date is used only if the record's date is still unknown after that.
void ImportMetadataMapper::FillRecord(ImageRecord& record)
{
    ReadMetadataFromCommentValues(record, m_values.exifFromXmp, m_elements);
    if (record.GetCreationDateTime().IsUnknown() && m_values.created)
        record.SetCreationDateTime(*m_values.created);
    if (!m_values.countryCode.empty()) {
        const CountryDefinition* current = record.GetCreationCountryLabel();
        // A label with database code 0 counts as no country, just like a null one.
        if (!current || current->GetDBCode() == 0)
            if (CountryDefinition* country = CountryOf(m_values.countryCode, "country code"))
                record.SetCreationCountryLabel(country);
    }
}

// The name is fitted before known is looked at, so a cut is noted even when the author exists
// already. A known author is returned as it is: title and contact info from the file go only into
// a newly made one.
Author* ImportMetadataMapper::AuthorFor(const std::string& creator, bool first, Author* known)
{
    const std::string name = Fit(creator, NameCharacters, "creator");
    if (name.empty())
        return nullptr;
    if (known)
        return known;
    ImageManager& manager = ImageManager::Instance();
    Author author;
    author.SetName(name);
    if (!first)
        return manager.InsertAuthor(author);
    // The job title and contact info are the first creator's.
    const DescriptiveMetadata::Contact& c = m_values.creatorContact;
    author.SetTitle(Fit(m_values.creatorTitle, NameCharacters, "creator's job title"));
    author.SetEmail(Fit(c.email, TextBytes, "creator's e-mail"));
    author.SetUrl(Fit(c.url, TextBytes, "creator's web address"));
    author.SetPhone(Fit(c.phone, TextBytes, "creator's phone"));
    const std::string address = Fit(c.address, TextBytes, "creator's address");
    // Only the first line break splits the address: "Dock 4\nShed 2\nYard" gives "Dock 4" as
    // street 1 and the other two lines as street 2. Without a break the whole text is street 1.
    const auto lineBreak = address.find('\n');
    author.SetStreet1(address.substr(0, lineBreak));
    if (lineBreak != std::string::npos)
        author.SetStreet2(address.substr(lineBreak + 1));
    author.SetCity(Fit(c.city, TextBytes, "creator's city"));
    author.SetPostcode(Fit(c.postcode, TextBytes, "creator's postcode"));
    author.SetState(Fit(c.region, TextBytes, "creator's region"));
    if (CountryDefinition* country = CountryOf(c.country, "creator's address"))
        author.SetCountryLabel(country);
    return manager.InsertAuthor(author);
}

// Picks one name in the order licensor, credit, source, and returns null when all three are empty.
// The search uses the cut name, the same one a new company is stored under, so that a long name
// can find its company again.
Company* ImportMetadataMapper::CompanyFor()
{
    const bool licensor = !m_values.licensor.empty();
    const std::string& chosen = licensor ? m_values.licensor
                                : !m_values.credit.empty() ? m_values.credit : m_values.source;
    const std::string name = Fit(chosen, NameCharacters, "distributor");
    if (name.empty())
        return nullptr;
    ImageManager& manager = ImageManager::Instance();
    if (Company* existing = manager.GetCompanyByName(name))
        return existing;
    Company company;
    company.SetName(name);
    // The contact info belongs to the licensor, so it is left off when the name came from the
    // credit line or the source.
    if (licensor) {
        const DescriptiveMetadata::Contact& c = m_values.licensorContact;
        company.SetContactEmail(Fit(c.email, TextBytes, "licensor's e-mail"));
        company.SetContactPhone(Fit(c.phone, TextBytes, "licensor's phone"));
        company.SetUrl(Fit(c.url, TextBytes, "licensor's web address"));
        const std::string address = Fit(c.address, TextBytes, "licensor's address");
        const auto lineBreak = address.find('\n');
        company.SetStreet1(address.substr(0, lineBreak));
        if (lineBreak != std::string::npos)
            company.SetStreet2(address.substr(lineBreak + 1));
        company.SetCity(Fit(c.city, TextBytes, "licensor's city"));
        company.SetPostcode(Fit(c.postcode, TextBytes, "licensor's postcode"));
        company.SetState(Fit(c.region, TextBytes, "licensor's region"));
        if (CountryDefinition* country = CountryOf(c.country, "licensor's address"))
            company.SetCountryLabel(country);
    }
    return manager.InsertCompany(company);
}

void ImportMetadataMapper::AddElements(Image& image)
{
    // Without a content language no element can hold a text. One note covers them all, and only
    // when there was something to lose; the rights texts are not in this test because AddLimits
    // stores them without a language.
    if (!m_first) {
        if (!m_values.title.empty() || !m_values.description.empty() || !m_values.headline.empty() ||
            !m_values.keywords.empty() || !m_values.persons.empty() || !m_values.location.IsEmpty() || !m_values.event.empty())
            m_notes.push_back("the descriptions were left out: the catalogue has no content language");
        return;
    }
    const auto title = Languages(m_values.title, TextBytes, "title");
    // One element carries all languages of the title, rather than one element for each language.
    if (!title.empty()) {
        CommentElement comment;
        comment.SetPurpose(CommentElement::TitlePurpose);
        for (const auto& entry : title) {
            comment.AddLanguage(entry.first);
            comment.SetCommentText(entry.first, entry.second);
        }
        image.AddOrUpdateCommentElement(comment, nullptr);
    }
    // The headline is a single text without a language tag, so it is stored in the first language,
    // as are keywords, persons and the location below.
    if (!m_values.headline.empty()) {
        CommentElement headline;
        headline.SetPurpose(CommentElement::HeadlinePurpose);
        headline.AddLanguage(m_first);
        headline.SetCommentText(m_first, Fit(m_values.headline, TextBytes, "headline"));
        image.AddOrUpdateCommentElement(headline, nullptr);
    }
    const auto description = Languages(m_values.description, TextBytes, "description");
    if (!description.empty()) {
        CommentElement comment;
        comment.SetPurpose(CommentElement::CaptionPurpose);
        for (const auto& entry : description) {
            comment.AddLanguage(entry.first);
            comment.SetCommentText(entry.first, entry.second);
        }
        image.AddOrUpdateCommentElement(comment, nullptr);
    }
    for (const std::string& keyword : m_values.keywords) {
        OtherElement other;
        other.AddLanguage(m_first);
        other.SetSeen(m_first, Fit(keyword, TextBytes, "keyword"));
        image.AddOrUpdateOtherElement(other, nullptr);
    }
    for (const std::string& person : m_values.persons) {
        PersonElement shown;
        shown.AddLanguage(m_first);
        shown.SetName(m_first, Fit(person, NameCharacters, "person shown"));
        image.AddOrUpdatePersonElement(shown, nullptr);
    }
    if (!m_values.location.IsEmpty()) {
        LocationElement location;
        location.AddLanguage(m_first);
        location.SetSeen(m_first, Fit(LocationText(m_values.location), TextBytes, "location shown"));
        image.AddOrUpdateLocationElement(location, nullptr);
    }
    const auto event = Languages(m_values.event, TextBytes, "event");
    if (!event.empty()) {
        EventElement element;
        for (const auto& entry : event) {
            element.AddLanguage(entry.first);
            element.SetSeen(entry.first, entry.second);
        }
        image.AddOrUpdateEventElement(element, nullptr);
    }
}

void ImportMetadataMapper::AddLimits(Image& image)
{
    // A limit's description has no language: the first language's text, else the default.
    auto single = [&](const DescriptiveMetadata::LanguageTexts& texts, const char* field) {
        std::string text;
        for (const auto& entry : texts) {
            if (entry.first == "x-default" && text.empty())
                text = entry.second;
            else if (m_first && LanguageOf(entry.first) == m_first)
                text = entry.second;
        }
        // Falls back to the first text listed when nothing was chosen above: with German as first
        // language and only a French notice in the file, the French one is kept rather than lost.
        if (text.empty() && !texts.empty())
            text = texts.front().second;
        return Fit(text, TextBytes, field);
    };
    const std::pair<const DescriptiveMetadata::LanguageTexts*, std::pair<int, const char*>> rights[] = {
        {&m_values.copyright, {ExclusiveRightsCode, "copyright notice"}},
        {&m_values.usageTerms, {LicenceCode, "rights usage terms"}},
    };
    for (const auto& right : rights) {
        const std::string text = single(*right.first, right.second.second);
        if (text.empty())
            continue;
        Limit limit;
        limit.SetTypeLabel(m_elements.OptionByCode("MetadataLimitType", right.second.first));
        limit.SetDescription(text);
        image.AddLimit(limit);
    }
}

// The four groups are judged apart, so a picture that already has an author can still get a
// company. Within a group it is all or nothing: a single existing element keeps every element of
// the file out.
void ImportMetadataMapper::FillImage(Image& image)
{
    if (image.GetAuthors().empty()) {
        const std::size_t count = m_values.otherCreators.size() + 1;
        auto creator = [&](std::size_t i) -> const std::string& {
            return i == 0 ? m_values.creator : m_values.otherCreators[i - 1];
        };
        // The authors the names already have, looked up at once: the address book may be
        // large, and this runs while the picture is written.
        std::vector<std::string> names;
        names.reserve(count);
        // These must be cut with the same limits as in AuthorFor, or the names looked up would
        // differ from those stored. Cut is used rather than Fit so that a shortened name is noted
        // once, not twice.
        for (std::size_t i = 0; i < count; ++i)
            names.push_back(Cut(creator(i), NameCharacters, TextBytes));
        // The result is read by the same index as names, so entry i has to belong to creator i,
        // with null where no author was found.
        const std::vector<Author*> existing = ImageManager::Instance().GetAuthorsByNames(names);
        // Names cut to one another's share the author made for the first of them.
        std::unordered_map<std::string, Author*> made;
        std::unordered_set<Author*> added;
        for (std::size_t i = 0; i < count; ++i) {
            Author* known = existing[i];
            // LimitLists compares full names, so two that differ only after the 50th character
            // both get here with the same cut name. The second then takes the author made for the
            // first instead of inserting another.
            if (!known) {
                const auto found = made.find(names[i]);
                known = found != made.end() ? found->second : nullptr;
            }
            Author* author = AuthorFor(creator(i), i == 0, known);
            if (!author)
                continue;
            if (!known)
                made.emplace(names[i], author);
            // Two creators can end in the same author, and the set links that author to the
            // picture only once.
            if (added.insert(author).second)
                image.AddAuthor(author);
        }
    }
    if (image.GetCompanies().empty())
        if (Company* company = CompanyFor())
            image.AddCompany(company);
    if (image.GetAllElements().empty())
        AddElements(image);
    if (image.GetLimits().empty())
        AddLimits(image);
}
