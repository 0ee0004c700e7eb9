#include "export/ExportMetadataWriter.h"

#include "core/Image.h"
#include "filecomments/IptcXmpWriter.h"
#include "filecomments/QNImageComments.h"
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
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"

#include <algorithm>

using namespace QN;

namespace {

constexpr int ExclusiveRightsCode = 1;
constexpr int LicenceCode = 3;

// The language that stands for "x-default": the first language when the element has it,
// else the first of its own.
LanguageDefinition* DefaultLanguage(const std::vector<LanguageDefinition*>& languages, LanguageDefinition* first)
{
    if (std::find(languages.begin(), languages.end(), first) != languages.end())
        return first;
    return languages.empty() ? nullptr : languages.front();
}

// An element's texts in its languages, the default language's also as "x-default".
template <class Element, class Getter>
DescriptiveMetadata::LanguageTexts TextsOf(const Element& element, LanguageDefinition* first, Getter get)
{
    DescriptiveMetadata::LanguageTexts texts;
    const std::vector<LanguageDefinition*> languages = element.GetLanguages();
    LanguageDefinition* fallback = DefaultLanguage(languages, first);
    if (fallback && !get(element, fallback).empty())
        texts.emplace_back("x-default", get(element, fallback));
    for (LanguageDefinition* language : languages) {
        const std::string text = get(element, language);
        if (language && language->GetDBCode() > 0 && !text.empty())
            texts.emplace_back(language->GetLocale(), text);
    }
    return texts;
}

template <class Element, class Getter>
std::string DefaultTextOf(const Element& element, LanguageDefinition* first, Getter get)
{
    LanguageDefinition* language = DefaultLanguage(element.GetLanguages(), first);
    return language ? get(element, language) : std::string();
}

// Whether the text names this country: one of its names, or its two- or three-letter code.
bool Names(const std::string& text, const CountryDefinition& country, DataElementManager& elements)
{
    if (country.GetDBCode() <= 0 || text.empty())
        return false;
    const CountryDefinition* named = CountryNames::Find(text, elements);
    return named && named->GetISO() == country.GetISO();
}

// A contact's country as the picture's own file names it ("Česko") while that is the
// catalogue's country, else by its label.
std::string CountryName(const CountryDefinition* country, const std::string& own, DataElementManager& elements)
{
    if (!country || country->GetDBCode() <= 0)
        return std::string();
    return Names(own, *country, elements) ? own : country->GetLabelText();
}

// The parts of a location the import joins into its text ("sublocation, city, region,
// country", the empty ones left out).
std::string LocationText(const DescriptiveMetadata::Location& l)
{
    std::string text;
    for (const std::string* part : {&l.sublocation, &l.city, &l.region, &l.country})
        if (!part->empty())
            text += (text.empty() ? "" : ", ") + *part;
    return text;
}

// The parts of a location text, each into its field, where only the text is known. The last
// part is the country when it names one: a country of the list in any of the names
// CountryNames knows, or the picture's creation country (also by its code). Before it, one
// part is the city, two are city and region, and of more the last two are city and region
// and the rest the sublocation. A text of three parts whose last names no country is taken
// as city, region and country all the same (the commonest fill of cameras' and agencies'
// files); a lone part that is no country is the city; any other text whose last part names
// no country goes whole as the sublocation. The parts keep their order, so the text comes
// back whole.
DescriptiveMetadata::Location LocationOf(const std::string& text, DataElementManager& elements,
                                         const CountryDefinition* own)
{
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        const std::size_t comma = text.find(", ", at);
        parts.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 2;
    }
    DescriptiveMetadata::Location location;
    const bool country = (own && Names(parts.back(), *own, elements)) ||
                         CountryNames::ByName(parts.back(), elements);
    if (!country && parts.size() != 3) {
        if (parts.size() == 1)
            location.city = text;
        else
            location.sublocation = text;
        return location;
    }
    location.country = parts.back();
    parts.pop_back();
    auto join = [&](std::size_t from, std::size_t to) {
        std::string joined;
        for (std::size_t i = from; i < to; ++i)
            joined += (i > from ? ", " : "") + parts[i];
        return joined;
    };
    const std::size_t n = parts.size();
    if (n >= 2) {
        location.sublocation = join(0, n - 2);
        location.city = parts[n - 2];
        location.region = parts[n - 1];
    } else if (n == 1) {
        location.city = parts[0];
    }
    return location;
}

// Adds texts to a caption language by language, a blank line between the paragraphs; a
// language the caption lacks is added.
void AppendParagraphs(DescriptiveMetadata::LanguageTexts& caption, const DescriptiveMetadata::LanguageTexts& more)
{
    for (const auto& entry : more) {
        auto it = std::find_if(caption.begin(), caption.end(), [&](const auto& c) { return c.first == entry.first; });
        if (it == caption.end())
            caption.push_back(entry);
        else if (!entry.second.empty())
            it->second += (it->second.empty() ? "" : "\n\n") + entry.second;
    }
}

std::string Address(const std::string& street1, const std::string& street2)
{
    return street2.empty() ? street1 : street1 + "\n" + street2;
}

} // namespace

DescriptiveMetadata ExportMetadataWriter::Collect(const Image& image, DataElementManager& elements,
                                                  const std::string& firstLocale, const DescriptiveMetadata& own)
{
    DescriptiveMetadata m;
    LanguageDefinition* first = elements.LanguageByLocale(firstLocale);
    if (!first || first->GetDBCode() == 0)
        first = nullptr;

    const std::vector<Author*> authors = image.GetAuthors();
    for (std::size_t i = 1; i < authors.size(); ++i)
        if (authors[i] && !authors[i]->GetName().empty())
            m.otherCreators.push_back(authors[i]->GetName());
    if (!authors.empty() && authors.front()) {
        const Author& a = *authors.front();
        m.creator = a.GetName();
        m.creatorTitle = a.GetTitle();
        DescriptiveMetadata::Contact& c = m.creatorContact;
        c.address = Address(a.GetStreet1(), a.GetStreet2());
        c.city = a.GetCity();
        c.region = a.GetState();
        c.postcode = a.GetPostcode();
        c.country = CountryName(a.GetCountryLabel(), own.creatorContact.country, elements);
        c.phone = a.GetPhone();
        c.email = a.GetEmail();
        c.url = a.GetUrl();
    }
    const std::vector<Company*> companies = image.GetCompanies();
    if (!companies.empty() && companies.front()) {
        const Company& d = *companies.front();
        m.licensor = d.GetName();
        m.credit = d.GetName();
        DescriptiveMetadata::Contact& c = m.licensorContact;
        c.address = Address(d.GetStreet1(), d.GetStreet2());
        c.city = d.GetCity();
        c.region = d.GetState();
        c.postcode = d.GetPostcode();
        c.country = CountryName(d.GetCountryLabel(), own.licensorContact.country, elements);
        c.phone = d.GetContactPhone();
        c.email = d.GetContactEmail();
        c.url = d.GetUrl();
    }

    // The catalogue has no title or headline field: the import puts them as comment elements
    // with their purpose. Comments without one go by their places, as before purposes were
    // kept: one is the caption; of two, the first is the headline; of three or more, the
    // first is the title and the second the headline. A title or headline whose field is
    // taken already, and every caption after the first, is added to the caption, so that no
    // comment is left out.
    auto comment = [](const CommentElement& e, const LanguageDefinition* l) { return e.GetCommentText(l); };
    const std::vector<CommentElement*> comments = image.GetCommentElements();
    std::vector<std::pair<const CommentElement*, CommentElement::Purpose>> placed;
    std::vector<const CommentElement*> unplaced;
    for (const CommentElement* c : comments)
        if (c && c->GetPurpose() != CommentElement::NoPurpose)
            placed.emplace_back(c, c->GetPurpose());
        else if (c)
            unplaced.push_back(c);
    for (std::size_t i = 0; i < unplaced.size(); ++i) {
        CommentElement::Purpose purpose = CommentElement::CaptionPurpose;
        if (unplaced.size() >= 3 && i == 0)
            purpose = CommentElement::TitlePurpose;
        else if ((unplaced.size() >= 3 && i == 1) || (unplaced.size() == 2 && i == 0))
            purpose = CommentElement::HeadlinePurpose;
        placed.emplace_back(unplaced[i], purpose);
    }
    std::vector<const CommentElement*> captions;
    for (const auto& entry : placed) {
        if (entry.second == CommentElement::TitlePurpose && m.title.empty())
            m.title = TextsOf(*entry.first, first, comment);
        else if (entry.second == CommentElement::HeadlinePurpose && m.headline.empty())
            m.headline = DefaultTextOf(*entry.first, first, comment);
        else
            captions.push_back(entry.first);
    }
    // Captions keep the comments' order; several go out as paragraphs of one caption.
    std::stable_sort(captions.begin(), captions.end(), [&](const CommentElement* a, const CommentElement* b) {
        return std::find(comments.begin(), comments.end(), a) < std::find(comments.begin(), comments.end(), b);
    });
    for (const CommentElement* c : captions)
        AppendParagraphs(m.description, TextsOf(*c, first, comment));

    auto seen = [](const auto& e, const LanguageDefinition* l) { return e.GetSeen(l); };
    for (const OtherElement* other : image.GetOtherElements()) {
        const std::string keyword = DefaultTextOf(*other, first, seen);
        if (!keyword.empty())
            m.keywords.push_back(keyword);
    }
    for (const PersonElement* person : image.GetPersonElements()) {
        std::string name = DefaultTextOf(*person, first, [](const PersonElement& e, const LanguageDefinition* l) {
            return e.GetName(l);
        });
        if (name.empty())
            name = DefaultTextOf(*person, first, seen);
        if (!name.empty())
            m.persons.push_back(name);
    }
    const ImageRecord* record = image.GetRecord();
    const std::vector<LocationElement*> locations = image.GetLocationElements();
    if (!locations.empty()) {
        // The fields the picture's file had, where the catalogue's text is still made of them.
        const std::string text = DefaultTextOf(*locations.front(), first, seen);
        m.location = !own.location.IsEmpty() && LocationText(own.location) == text
                         ? own.location
                         : LocationOf(text, elements, record ? record->GetCreationCountryLabel() : nullptr);
    }
    const std::vector<EventElement*> events = image.GetEventElements();
    if (!events.empty())
        m.event = TextsOf(*events.front(), first, seen);

    std::string usage;
    for (const Limit* limit : image.GetLimits()) {
        const EnumerationOption* type = limit->GetTypeLabel();
        const std::string text = limit->GetDescription();
        if (!type || text.empty())
            continue;
        if (type->GetDBCode() == ExclusiveRightsCode && m.copyright.empty())
            m.copyright = {{"x-default", text}};
        else if (type->GetDBCode() == LicenceCode)
            usage += (usage.empty() ? "" : "\n") + text;
    }
    if (!usage.empty())
        m.usageTerms = {{"x-default", usage}};

    if (record) {
        if (!record->GetCreationDateTime().IsUnknown()) {
            m.created = record->GetCreationDateTime();
            m.createdZone = own.createdZone;
        }
        const CountryDefinition* country = record->GetCreationCountryLabel();
        if (country && country->GetDBCode() > 0)
            m.countryCode = country->GetISO();
        if (record->GetLatitude() != 0 || record->GetLongitude() != 0) {
            m.exifFromXmp.latitude = record->GetLatitude();
            m.exifFromXmp.longitude = record->GetLongitude();
        }
    }
    return m;
}

std::string ExportMetadataWriter::Write(const Image& image, const std::string& path, bool converted,
                                        std::vector<std::string>* notes)
{
    // What the picture's own file says of its place and time zone (a file that cannot be read
    // says nothing).
    QNImageComments file;
    file.ReadFromFile(image.GetFilePath());
    const DescriptiveMetadata own = file.GetDescriptive();
    const DescriptiveMetadata values = Collect(image, XercesDataElementManager::Instance(),
                                               XercesConfigurationFile::Instance().GetString("DefaultLocale"), own);
    std::string sidecar;
    IptcXmpWriter::Write(path, values, &sidecar, !converted, notes);
    return sidecar;
}
