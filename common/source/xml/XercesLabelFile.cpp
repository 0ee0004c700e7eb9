/*
 * Loads one locale's labels from an XML file into a hash map, and maps search condition codes to
 * names and back. Both constructors load the document, settle m_locale and then call LoadLabels,
 * which copies the finished texts and releases the parser, so later lookups need the map alone.
 * The process-wide store sits in Slot() and is reached through Instance().
 */
#include "xml/XercesLabelFile.h"

#include "model/values/NumberText.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesStoreSlot.h"

#include <xercesc/dom/DOM.hpp>

#include <stdexcept>

namespace QN {

namespace {

XercesStoreSlot<XercesLabelFile>& Slot()
{
    static XercesStoreSlot<XercesLabelFile> slot(XercesLabelFile::DefaultFileName);
    return slot;
}

XercesStoreOptions LabelOptions()
{
    XercesStoreOptions o;
    o.writer = false;
    o.keepComments = false;
    return o;
}

// The index is the condition code: 0 is "Is", 10 is "Contains". Saved searches store these names,
// so renaming an entry makes GetConditionCode throw 81 for searches already on file. The limits 11
// and 12 in the functions below must follow the length of this table.
const char* const ConditionNames[12] = {
    "Is",        "IsNot",    "BelongsTo",          "DoesNotBelongTo",
    "IsMoreThan", "IsLessThan", "IsMoreThanOrEqualTo", "IsLessThanOrEqualTo",
    "BeginsWith", "EndsWith", "Contains",           "DoesNotContain",
};

} // namespace

XercesLabelFile& XercesLabelFile::Instance()
{
    return Slot().Get();
}

void XercesLabelFile::ResetInstance(const std::string& fileName)
{
    Slot().Reset(fileName);
}

XercesLabelFile::XercesLabelFile(const std::string& fileName)
    : XercesDocumentStore(fileName, SourceName(__FILE__), LabelOptions())
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    Load();
    // Has to be set before LoadLabels, which picks the block by comparing with it.
    m_locale = XercesConfigurationFile::Instance().GetString("UsedUILocale");
    LoadLabels();
}

XercesLabelFile::XercesLabelFile(const std::string& fileName, const std::string& locale)
    : XercesDocumentStore(fileName, SourceName(__FILE__), LabelOptions()), m_locale(locale)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    Load();
    LoadLabels();
}

XercesLabelFile::~XercesLabelFile() = default;

void XercesLabelFile::LoadLabels()
{
    xercesc::DOMElement* root = GetDocument()->getDocumentElement();
    xercesc::DOMElement* block = FirstChildElement(root);
    for (; block; block = NextSiblingElement(block)) {
        if (GetAttribute(block, "Locale") == m_locale)
            break;
    }
    if (!block) {
        ReleaseParser();
        QN_THROW_CORE(49, "Locale labels not found");
    }

    for (xercesc::DOMElement* e = FirstChildElement(block); e; e = NextSiblingElement(e)) {
        const std::string key = GetAttribute(e, "Key");
        std::string text = GetAttribute(e, "Value");
        const std::string position = GetAttribute(e, "AcceleratorPosition");
        const std::string shortcut = GetAttribute(e, "ShortcutText");
        // The position counts bytes of the label without its shortcut and may equal the label's
        // length. "Open" with position 0 and shortcut "Ctrl+O" becomes "&Open" and then
        // "&Open\tCtrl+O".
        if (!position.empty()) {
            const int n = StringToInt(position);
            if (n < 0 || static_cast<std::size_t>(n) > text.size())
                throw std::out_of_range("accelerator position beyond the label of " + key);
            text.insert(static_cast<std::size_t>(n), "&");
        }
        if (!shortcut.empty())
            text += "\t" + shortcut;
        m_labels.emplace(key, text);   // the first entry of a key stays
    }
    ReleaseParser();
}

std::string XercesLabelFile::GetLabel(std::string key)
{
    std::lock_guard<std::recursive_mutex> lock(GetMutex());
    const auto it = m_labels.find(key);
    return it == m_labels.end() ? key : it->second;
}

std::string XercesLabelFile::GetConditionName(int code)
{
    if (code < 0 || code > 11)
        QN_THROW_CORE(81, "Invalid condition type");
    return ConditionNames[code];
}

std::string XercesLabelFile::GetConditionLabel(int code)
{
    // Code 0 looks up "SearchConditionIs"; a code out of range throws before any lookup.
    return GetLabel("SearchCondition" + GetConditionName(code));
}

int XercesLabelFile::GetConditionCode(std::string name)
{
    for (int i = 0; i < 12; ++i) {
        if (name == ConditionNames[i])
            return i;
    }
    QN_THROW_CORE(81, "Invalid condition type");
}

} // namespace QN
