/*
 * Keeps the process-wide user file in one slot, which Instance() reads and ResetInstance() points
 * at another file; key and value handling is inherited.
 */
#include "xml/XercesUserFile.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesStoreSlot.h"

namespace QN {

namespace {
XercesStoreSlot<XercesUserFile>& Slot()
{
    // Built on the first call, so it does not depend on the initialisation order of other statics.
    static XercesStoreSlot<XercesUserFile> slot(XercesUserFile::DefaultFileName);
    return slot;
}
} // namespace

XercesUserFile& XercesUserFile::Instance()
{
    return Slot().Get();
}

void XercesUserFile::ResetInstance(const std::string& fileName)
{
    Slot().Reset(fileName);
}

XercesUserFile::XercesUserFile(const std::string& fileName)
    : XercesKeyValueFile(fileName, SourceName(__FILE__))
{
    Parse();
}

XercesUserFile::~XercesUserFile() = default;

Rectangle XercesUserFile::GetRect(std::string)
{
    return Rectangle(0, 0, 0, 0);
}

void XercesUserFile::SetRect(std::string, Rectangle)
{
}

} // namespace QN
