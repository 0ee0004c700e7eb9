#ifndef QN_TESTS_XML_XMLTESTSUPPORT_H
#define QN_TESTS_XML_XMLTESTSUPPORT_H

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesDocumentStore.h"
#include "support/TestSupport.h"

#include <string>
#include <vector>

namespace QNXmlTest {

namespace fs = std::filesystem;

// Collects the debug lines written while it lives.
class DebugCapture {
public:
    DebugCapture()
    {
        m_old = QN::SetDebugSink([this](const std::string& line) { m_lines.push_back(line); });
    }
    ~DebugCapture() { QN::SetDebugSink(m_old); }
    const std::vector<std::string>& Lines() const { return m_lines; }
    int CountStartingWith(const std::string& prefix) const
    {
        int n = 0;
        for (const auto& l : m_lines)
            n += l.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }

private:
    QN::DebugSinkFunction m_old;
    std::vector<std::string> m_lines;
};

// The plumbing seen from a store: load a file, save it, reach the document.
class ProbeStore : public QN::XercesDocumentStore {
public:
    explicit ProbeStore(const std::string& file, bool load = true)
        : XercesDocumentStore(file, "common/source/core/Xerces/ProbeStore", QN::XercesStoreOptions())
    {
        if (load)
            Load();
    }
    using XercesDocumentStore::GetDocument;
    using XercesDocumentStore::GetElementText;
    using XercesDocumentStore::FindElement;
    using XercesDocumentStore::GetAttribute;
    using XercesDocumentStore::FirstChildElement;
    using XercesDocumentStore::NextSiblingElement;
    using XercesDocumentStore::Load;
    using XercesDocumentStore::Save;
    using XercesDocumentStore::SetElementText;
};

// Runs f and returns the code of the QNException it raises (-1 when it raises none).
template <class F>
int CodeOf(F f)
{
    try {
        f();
    } catch (const QN::QNException& e) {
        return e.GetCode();
    }
    return -1;
}

template <class F>
std::string MessageOf(F f)
{
    try {
        f();
    } catch (const QN::QNException& e) {
        return e.GetMessage();
    }
    return std::string();
}

// Copies the shipped grammar of `name` (e.g. "QNConfiguration.xsd") into dir.
inline void CopyShippedFile(const fs::path& dir, const std::string& name)
{
    fs::copy_file(QNTest::ShippedProfileDir() / name, dir / name,
                  fs::copy_options::overwrite_existing);
}

inline std::string ConfigurationHeader()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Configuration xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation=\"QNConfiguration.xsd\">\n";
}

} // namespace QNXmlTest

#endif
