#ifndef QN_CORE_XERCES_XERCESLABELFILE_H
#define QN_CORE_XERCES_XERCESLABELFILE_H

#include "xml/XercesDocumentStore.h"

#include <string>
#include <unordered_map>

namespace QN {

// The texts of the user interface, QNUIStrings.xml in the working folder (read only). At
// construction it loads the locale block named by the configuration's "UsedUILocale" into a
// table (accelerator marks "&" and shortcut texts after "\t" already applied) and releases the
// file; lookups are hash-map look-ups from then on and thread-safe.
//
// Look labels up with a string literal key: XercesLabelFile::Instance().GetLabel("SearchConditionIs").
// A test scans common/ and desktop/ for GetLabel("...") calls and fails on a key that the
// English block lacks; keys built at run time are not seen by it, so add them by hand.
class XercesLabelFile : public XercesDocumentStore {
public:
    static constexpr const char* DefaultFileName = "QNUIStrings.xml";

    // The process-wide store, loaded on first use from DefaultFileName in the working folder
    // (reads XercesConfigurationFile::Instance() for "UsedUILocale").
    static XercesLabelFile& Instance();
    // Tests: drops the process-wide store; the next Instance() loads fileName afresh.
    static void ResetInstance(const std::string& fileName = DefaultFileName);

    // Loads the block of the configured "UsedUILocale". Failures: as XercesDocumentStore::Load;
    // no block for the locale: QNCoreException 49 "Locale labels not found"; an accelerator
    // position that is no number or lies beyond the text: QN::BadCast or std::out_of_range.
    explicit XercesLabelFile(const std::string& fileName = DefaultFileName);
    // The same with the locale given (tests, tools).
    XercesLabelFile(const std::string& fileName, const std::string& locale);
    ~XercesLabelFile() override;

    // The text of the key, or the key itself when the table lacks it ("" for an empty Value).
    virtual std::string GetLabel(std::string key);
    // Label of "SearchCondition" + the condition's name; codes outside 0..11: 81.
    virtual std::string GetConditionLabel(int code);
    // "Is", "IsNot", ... "DoesNotContain" for 0..11; any other code: 81.
    virtual std::string GetConditionName(int code);
    // Exact (case-sensitive) name to code; any other text: 81 "Invalid condition type".
    virtual int GetConditionCode(std::string name);

    // The locale whose block was loaded.
    const std::string& GetLocale() const { return m_locale; }

private:
    void LoadLabels();

    std::unordered_map<std::string, std::string> m_labels;
    std::string m_locale;
};

} // namespace QN

using QN::XercesLabelFile;

#endif
