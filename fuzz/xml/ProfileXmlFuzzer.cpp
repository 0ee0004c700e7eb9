// The six profile XML loaders on files from anywhere (a profile can be copied from another
// machine or edited by hand): the first byte picks the kind, the rest is the file. Each is
// loaded (parsed and validated against the shipped grammar of its kind, which lies beside it)
// and then read as the program reads it. Failures must be of the QNException family or the
// standard exceptions the program's entry points report; no crash, no sanitizer report.

#include "FuzzSupport.h"

#include "model/exceptions/DebugSink.h"
#include "model/elements/Element.h"
#include "model/exceptions/QNException.h"
#include "model/search/Search.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesElementFile.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesPlatform.h"
#include "xml/XercesSearchFile.h"
#include "xml/XercesUserFile.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kInput = "FuzzInput.xml";

void ReadKeyValues(XercesKeyValueFile& file)
{
    for (const char* key : {"UsedUILocale", "ConvertTIFF", "CollectionPath", "ImportPath"}) {
        try {
            file.GetString(key);
        } catch (const QNException&) {
        }
    }
    for (const char* key : {"ImportFileCompression", "ImportFileQuality", "SlideshowInterval"}) {
        try {
            file.GetInt(key);
        } catch (const QNException&) {
        }
    }
    for (const char* key : {"FirstRun", "AdvancedMode"}) {
        try {
            file.GetBool(key);
        } catch (const QNException&) {
        }
    }
    for (const char* key : {"MainWindowPosition", "ImportWizardPosition"}) {
        try {
            file.GetRect(key);
        } catch (const QNException&) {
        }
    }
}

void Load(int kind)
{
    switch (kind) {
    case 0: {
        XercesConfigurationFile file(kInput);
        ReadKeyValues(file);
        break;
    }
    case 1: {
        XercesUserFile file(kInput);
        ReadKeyValues(file);
        break;
    }
    case 2: {
        XercesLabelFile labels(kInput, "en");
        labels.GetLabel("UIDialogOK");
        for (int code = 0; code < 12; ++code)
            labels.GetConditionLabel(code);
        break;
    }
    case 3: {
        XercesDataElementManager elements(kInput);
        elements.Definitions();
        elements.Languages();
        elements.ActiveLanguages();
        elements.Countries();
        elements.OptionsOfFieldKey("MetadataTechnicalFormat");
        elements.OptionByCode("MetadataTechnicalFormat", 0);
        break;
    }
    case 4: {
        XercesSearchFile file(kInput);
        for (const std::string& name : file.GetSearchNames()) {
            Search search;
            try {
                file.GetSearch(&search, name);
            } catch (const QNException&) {
            }
        }
        break;
    }
    default: {
        XercesElementFile file(kInput);
        for (const std::string& name : file.GetCollectionNames()) {
            std::vector<Element*> elements;
            try {
                file.GetCollection(elements, name);
            } catch (const QNException&) {
            }
            for (Element* e : elements)
                delete e;
        }
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A profile of its own, the working folder as for the program: the loaders that look
    // things up in the other stores find the shipped files there.
    if (!QNFuzz::EnterProfileCopy())
        return 1;
    QN::SetDebugSink([](const std::string&) {});
    QN::InitializeXmlPlatform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return -1;
    QNFuzz::WriteBytes(kInput, data + 1, size - 1);
    try {
        Load(data[0] % 6);
    } catch (const QNException&) {
    } catch (const std::exception&) {
    }
    return 0;
}
