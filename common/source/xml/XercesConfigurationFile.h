#ifndef QN_CORE_XERCES_XERCESCONFIGURATIONFILE_H
#define QN_CORE_XERCES_XERCESCONFIGURATIONFILE_H

#include "xml/XercesKeyValueFile.h"

#include <string>

namespace QN {

// Program settings, QNConfiguration.xml in the working folder (typed access: see
// XercesKeyValueFile). Values reach the file only through Save(), which the shell calls at
// shutdown; the destructor never writes.
class XercesConfigurationFile : public XercesKeyValueFile {
public:
    static constexpr const char* DefaultFileName = "QNConfiguration.xml";

    // The process-wide store, loaded on first use from DefaultFileName in the working folder.
    static XercesConfigurationFile& Instance();
    // Tests: drops the process-wide store without saving; the next Instance() loads fileName.
    static void ResetInstance(const std::string& fileName = DefaultFileName);

    // Loads the file (failures as XercesDocumentStore::Load).
    explicit XercesConfigurationFile(const std::string& fileName = DefaultFileName);
    ~XercesConfigurationFile() override;
};

} // namespace QN

using QN::XercesConfigurationFile;

#endif
