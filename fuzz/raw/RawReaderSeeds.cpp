// Seeds of the raw target: small DNGs (a mosaic with a JPEG preview), upright and turned.

#include "../LibraryReaderSeeds.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QNFuzz::fs::path out = QNFuzz::SeedFolder(argc, argv);
    QNLibraryFormatFiles::WriteDng((out / "upright.dng").string(), 32, 24, 16, 12, qRgb(200, 40, 40));
    QNLibraryFormatFiles::WriteDng((out / "turned.dng").string(), 24, 16, 12, 8, qRgb(40, 40, 200), 6);
    return 0;
}
