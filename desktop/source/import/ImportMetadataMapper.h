#ifndef QN_IMPORT_IMPORTMETADATAMAPPER_H
#define QN_IMPORT_IMPORTMETADATAMAPPER_H

#include "filecomments/DescriptiveMetadata.h"

#include <string>
#include <vector>

class QNImageComments;

namespace QN {
class Author;
class Company;
class CountryDefinition;
class DataElementManager;
class Image;
class ImageRecord;
class LanguageDefinition;
} // namespace QN

// Puts what a picture file says about itself (its IPTC and XMP descriptions, read by the
// imaging layer) into the catalogue's own fields of the newly imported picture, where the
// import leaves them empty (the table in the README says which field goes where):
// - the record: XMP's copies of Exif values, the date created, the country and the GPS
//   position, each only where the file's Exif gave none;
// - an author for each creator (the first with job title and contact info) and the distributor (licensor, else credit
//   line, else source, with the licensor's contact info): an author or company of the same
//   name is linked, else a new one is made;
// - comment (title, headline, description), other (a keyword each), person (a person shown each),
//   location and event elements, in the languages of the file's language alternatives that
//   the catalogue has ("x-default" in the catalogue's first language);
// - a limit "Exclusive rights" with the copyright notice and one "Licence" with the rights
//   usage terms.
// Keywords, persons and creators are taken once each, a few thousand at most (LimitLists).
// A character XMP cannot carry is mended first (XmlSafeText), so that every copy the
// program writes can carry the text; texts longer than their field are cut at a character;
// each is noted, and so are languages the catalogue lacks, countries it does not know by code
// or by any name (CountryNames, the table the export names them by), and the reader's own
// notes. Nothing here
// stops an import: the notes go into the run's report.
class ImportMetadataMapper {
public:
    // Field sizes: names and titles as the element dialogs take them, other texts as the
    // text conversions of the windows hold them.
    static constexpr std::size_t NameCharacters = 50;
    static constexpr std::size_t TextBytes = 4999;

    // firstLocale: the catalogue's first content language ("DefaultLocale"); when it is not
    // active, the first active language stands for it.
    ImportMetadataMapper(DescriptiveMetadata values, QN::DataElementManager& elements,
                         const std::string& firstLocale);

    // The descriptions of a file's comments; comments that cannot be read give none and a note.
    static ImportMetadataMapper FromComments(const QNImageComments& comments, QN::DataElementManager& elements,
                                             const std::string& firstLocale);
    // The same descriptions, read where no catalogue is needed (an import's worker), their
    // keywords and persons already limited (LimitLists).
    static DescriptiveMetadata ReadDescriptions(const QNImageComments& comments);

    // A picture keeps at most this many keywords, as many persons shown and as many
    // creators, each once.
    static constexpr std::size_t MostListEntries = 3000;
    // Drops repeated keywords, persons and creators (the first of each stays) and those
    // beyond MostListEntries, with a note of how many were left out.
    static void LimitLists(DescriptiveMetadata& values);

    // Before the record is first stored: the fields the file's Exif left empty.
    void FillRecord(QN::ImageRecord& record);
    // After the picture is stored, inside its transaction: links and elements (stored with the
    // picture's next save, which this calls).
    void FillImage(QN::Image& image);

    // What the report says about this picture, one line each.
    const std::vector<std::string>& Notes() const { return m_notes; }

    // A text cut to at most that many characters and bytes, at a character boundary.
    static std::string Cut(const std::string& text, std::size_t characters, std::size_t bytes);

private:
    std::string Fit(const std::string& text, std::size_t characters, const char* field);
    QN::LanguageDefinition* LanguageOf(const std::string& tag);
    QN::CountryDefinition* CountryOf(const std::string& text, const char* field);
    // (language, text) pairs of the catalogue's languages, later entries over earlier ones.
    std::vector<std::pair<QN::LanguageDefinition*, std::string>> Languages(const DescriptiveMetadata::LanguageTexts& texts,
                                                                             std::size_t characters, const char* field);
    // A creator's author: known when there is one of its name, else a new one; the first
    // creator's gets the job title and contact info.
    QN::Author* AuthorFor(const std::string& creator, bool first, QN::Author* known);
    QN::Company* CompanyFor();
    void AddElements(QN::Image& image);
    void AddLimits(QN::Image& image);

    DescriptiveMetadata m_values;
    QN::DataElementManager& m_elements;
    QN::LanguageDefinition* m_first = nullptr;
    std::vector<std::string> m_notes;
};

#endif
