#include "import/ImportSettings.h"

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
    return s;
}
