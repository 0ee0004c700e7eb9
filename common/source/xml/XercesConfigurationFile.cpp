/*
 * Keeps the program settings in one process-wide store, which Instance fetches from a shared slot
 * and ResetInstance replaces.
 */
#include "xml/XercesConfigurationFile.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesStoreSlot.h"

namespace QN {

namespace {
XercesStoreSlot<XercesConfigurationFile>& Slot()
{
    static XercesStoreSlot<XercesConfigurationFile> slot(XercesConfigurationFile::DefaultFileName);
    return slot;
}
} // namespace

XercesConfigurationFile& XercesConfigurationFile::Instance()
{
    return Slot().Get();
}

void XercesConfigurationFile::ResetInstance(const std::string& fileName)
{
    Slot().Reset(fileName);
}

XercesConfigurationFile::XercesConfigurationFile(const std::string& fileName)
    : XercesKeyValueFile(fileName, SourceName(__FILE__))
{
    // Parsing belongs to construction, so a load that throws leaves no half-filled object behind.
    Parse();
}

XercesConfigurationFile::~XercesConfigurationFile() = default;

} // namespace QN
