#ifndef QN_IMPORT_IMPORTSETTINGS_H
#define QN_IMPORT_IMPORTSETTINGS_H

#include <map>
#include <string>

// The settings one import run works with, read once on the thread that runs it (the
// configuration is not touched while a run is under way, and workers never read it).
struct ImportSettings {
    std::string repository;       // "RepositoryPath"
    std::string convertBmp;       // "ConvertBMP": an XML value, or "Not set"
    std::string convertTiff;      // "ConvertTIFF"
    // The settings of the formats read over outside libraries ("ConvertHEIF", ...,
    // ImportConversionKeys), by key.
    std::map<std::string, std::string> convertByKey;
    int fileCompression = 0;      // "ImportFileCompression" (PNG)
    int fileQuality = 0;          // "ImportFileQuality" (JPEG, 1 to 10)
    std::string convertScanner;   // "ConvertScanner"
    int scannerCompression = 0;   // "ImportScannerCompression"
    int scannerQuality = 0;       // "ImportScannerQuality"
    // "ImportFileMetadata": the files' IPTC and XMP descriptions go into the catalogue; a
    // profile without the key reads them.
    bool readDescriptions = true;
    std::string firstLocale;      // "DefaultLocale": the catalogue's first content language

    // From the process-wide configuration file.
    static ImportSettings Read();
};

#endif
