#ifndef QN_CORE_XERCES_XERCESUSERFILE_H
#define QN_CORE_XERCES_XERCESUSERFILE_H

#include "xml/XercesKeyValueFile.h"

#include <string>

namespace QN {

// Per-user values, QNUser.xml in the working folder. Same operations as the configuration
// file, except that the file has no rectangles: GetRect returns (0, 0, 0, 0) and SetRect does
// nothing. Values reach the file only through Save(); the destructor never writes.
class XercesUserFile : public XercesKeyValueFile {
public:
    static constexpr const char* DefaultFileName = "QNUser.xml";

    // The process-wide store, loaded on first use from DefaultFileName in the working folder.
    static XercesUserFile& Instance();
    // Tests: drops the process-wide store without saving; the next Instance() loads fileName.
    static void ResetInstance(const std::string& fileName = DefaultFileName);

    explicit XercesUserFile(const std::string& fileName = DefaultFileName);
    ~XercesUserFile() override;

    Rectangle GetRect(std::string key) override;
    void SetRect(std::string key, Rectangle value) override;
};

} // namespace QN

using QN::XercesUserFile;

#endif
