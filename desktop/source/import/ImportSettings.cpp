#include "import/ImportSettings.h"

#include "model/QNException.h"
#include "xml/XercesConfigurationFile.h"

ImportSettings ImportSettings::Read()
{
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    ImportSettings s;
    s.repository = configuration.GetString("RepositoryPath");
    s.convertBmp = configuration.GetString("ConvertBMP");
    s.convertTiff = configuration.GetString("ConvertTIFF");
    s.fileCompression = configuration.GetInt("ImportFileCompression");
    s.fileQuality = configuration.GetInt("ImportFileQuality");
    s.convertScanner = configuration.GetString("ConvertScanner");
    s.scannerCompression = configuration.GetInt("ImportScannerCompression");
    s.scannerQuality = configuration.GetInt("ImportScannerQuality");
    s.firstLocale = configuration.GetString("DefaultLocale");
    try {
        s.readDescriptions = configuration.GetBool("ImportFileMetadata");
    } catch (const QNException&) {
        s.readDescriptions = true; // a profile older than the setting
    }
    return s;
}
