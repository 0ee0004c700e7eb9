/*
 * Fills one ImportSettings from the shared configuration instance. A QNException from a read
 * outside a try block leaves Read, so the caller gets no settings at all; only the per-format
 * conversion keys and the description switch have a fallback.
 */
#include "import/ImportSettings.h"

#include "imaging/ImportConversionKeys.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"

ImportSettings ImportSettings::Read()
{
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    ImportSettings s;
    s.repository = configuration.GetString("RepositoryPath");
    s.convertBmp = configuration.GetString("ConvertBMP");
    s.convertTiff = configuration.GetString("ConvertTIFF");
    for (const ImportConversionKeys::Entry& e : ImportConversionKeys::All()) {
        // A profile not yet brought forward lacks the newer keys: those formats are kept.
        try {
            s.convertByKey[e.key] = configuration.GetString(e.key);
        } catch (const QNException&) {
            // Each listed key ends up in the map, with its value or with this fallback, so a
            // lookup by such a key finds an entry.
            s.convertByKey[e.key] = "Not set";
        }
    }
    s.fileCompression = configuration.GetInt("ImportFileCompression");
    s.fileQuality = configuration.GetInt("ImportFileQuality");
    s.convertScanner = configuration.GetString("ConvertScanner");
    s.scannerCompression = configuration.GetInt("ImportScannerCompression");
    s.scannerQuality = configuration.GetInt("ImportScannerQuality");
    s.firstLocale = configuration.GetString("DefaultLocale");
    try {
        // Only this read may fail here without ending Read.
        s.readDescriptions = configuration.GetBool("ImportFileMetadata");
    } catch (const QNException&) {
        s.readDescriptions = true; // a profile older than the setting
    }
    return s;
}
