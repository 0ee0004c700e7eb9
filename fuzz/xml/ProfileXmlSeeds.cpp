// Seeds of the profile XML target: the six shipped files, each behind the byte that picks
// its kind, and saved-search and element-collection files holding a search of every kind and
// a collection of every kind of element, written by the program's own stores.

#include "FuzzSupport.h"

#include "model/elements/CommentElement.h"
#include "model/values/DateTime.h"
#include "model/elements/EventElement.h"
#include "model/definitions/FieldDefinition.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"
#include "model/search/Search.h"
#include "model/search/SearchTerm.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesElementFile.h"
#include "xml/XercesSearchFile.h"

#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Looks the category and field up through the shared definitions, so both names must exist there:
// the field is dereferenced straight away. The value type is taken from the field definition,
// which leaves the caller to set a value with the setter that fits that type.
SearchTerm Term(const std::string& category, const std::string& field, int condition)
{
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    SearchTerm t;
    t.SetCategory(d.CategoryByName(category));
    t.SetField(d.FieldByKey(category, field));
    t.SetValueType(t.GetField()->GetFieldType());
    t.SetCondition(condition);
    return t;
}

// Stores one search of each of three types. Term reads the shared definitions, so this runs once
// the working folder is the profile copy.
void Searches(const std::string& path)
{
    XercesSearchFile file(path);
    Search simple(Search::SimpleSearch);
    XercesSearchFile::AddSimpleSearchWord(&simple, "beach");
    XercesSearchFile::AddSimpleSearchWord(&simple, "sun");
    file.AddSearch(&simple, "holiday");
    Search byId(Search::SearchById);
    XercesSearchFile::AddIdRangeTerms(&byId, 5, 20);
    file.AddSearch(&byId, "5 to 20");
    Search advanced(Search::AdvancedSearch);
    // The advanced search takes the match-all switch off, and its five terms each carry another
    // kind of value: text, integer, date, real number and truth value.
    advanced.SetMatchAll(false);
    SearchTerm camera = Term("Technical", "MetadataTechnicalCamera", SearchTerm::Contains);
    // The ampersand and angle bracket are markup characters in XML, so the store has to escape
    // them for the file to parse again.
    camera.SetStringValue("O'Brien <&>");
    advanced.AddTerm(camera);
    SearchTerm width = Term("Technical", "MetadataTechnicalWidth", SearchTerm::IsMoreThan);
    width.SetIntValue(800);
    advanced.AddTerm(width);
    SearchTerm date = Term("General", "MetadataGeneralCreationDate", SearchTerm::IsMoreThanOrEqualTo);
    date.SetDateTimeValue(DateTime(2004, -2, -2, -2, -2, -2));
    advanced.AddTerm(date);
    SearchTerm latitude = Term("General", "MetadataGeneralLatitude", SearchTerm::IsMoreThan);
    latitude.SetRealValue(-48.5);
    advanced.AddTerm(latitude);
    SearchTerm complete = Term("General", "MetadataGeneralCataloguingComplete", SearchTerm::Is);
    complete.SetBoolValue(true);
    advanced.AddTerm(complete);
    file.AddSearch(&advanced, "everything");
}

// The elements live on the stack and go to AddCollection by address, so they have to outlast that
// call; the file object is made last, when they are all filled.
void Collections(const std::string& path)
{
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    LanguageDefinition* en = d.LanguageByLocale("en");
    LanguageDefinition* de = d.LanguageByLocale("de");
    PersonElement person;
    person.AddLanguage(en);
    person.SetName(en, "Ann O'Neil & <Co>");
    person.SetSeen(en, "left side");
    EventElement event;
    // One element with text in two languages, where the others have a single language.
    for (LanguageDefinition* l : {de, en}) {
        event.AddLanguage(l);
        event.SetSeen(l, "seen");
        event.SetUnseen(l, "unseen");
    }
    CommentElement comment;
    comment.AddLanguage(en);
    comment.SetCommentText(en, "first line\nsecond line");
    LocationElement location;
    location.AddLanguage(de);
    // The two escaped bytes are the UTF-8 form of one letter, so the seed holds text beyond ASCII.
    location.SetSeen(de, "M\xc3\xbcnchen");
    OtherElement other;
    other.AddLanguage(en);
    XercesElementFile file(path);
    file.AddCollection({&person, &event, &comment, &location, &other}, "Family");
    // A collection without elements is a case of its own for the reader.
    file.AddCollection({}, "Empty");
}

} // namespace

int main(int argc, char** argv)
{
    // Made absolute before EnterProfileCopy changes the working folder; a relative path would
    // afterwards lead into the copy.
    const fs::path out = fs::absolute(QNFuzz::SeedFolder(argc, argv));
    // The order is that of the cases in the fuzzer's Load: the index of a name is the kind it is
    // loaded as.
    const char* const files[] = {"QNConfiguration.xml", "QNUser.xml", "QNUIStrings.xml",
                                 "QNDataElements.xml", "QNSearch.xml", "QNElementCollection.xml"};
    for (int kind = 0; kind < 6; ++kind) {
        const std::string text = QNFuzz::ReadBytes(QNFuzz::ShippedProfile() / files[kind]);
        // The prefix is the raw byte value, not a digit: QNUser.xml has index 1, gets byte 1, and
        // the fuzzer's data[0] % 6 leads to case 1.
        QNFuzz::WriteBytes(out / files[kind], std::string(1, static_cast<char>(kind)) + text);
    }

    // The stores work in a copy of the shipped profile, as the program does.
    if (!QNFuzz::EnterProfileCopy())
        return 1;
    Searches("QNSearch.xml");
    Collections("QNElementCollection.xml");
    // An octal escape, byte value 4, which selects the search file loader; the 5 below falls to
    // the default case, the element file.
    QNFuzz::WriteBytes(out / "searches.xml", std::string(1, '\4') + QNFuzz::ReadBytes("QNSearch.xml"));
    QNFuzz::WriteBytes(out / "collections.xml", std::string(1, '\5') + QNFuzz::ReadBytes("QNElementCollection.xml"));
    return 0;
}
