// Seeds of the heif target: HEIC pictures by heif-enc and AVIF pictures by avifenc.

#include "../LibraryReaderSeeds.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QNFuzz::fs::path out = QNFuzz::SeedFolder(argc, argv);
    QNFuzz::EncodeSeeds(out, "heif-enc", "heic");
    QNFuzz::EncodeSeeds(out, "avifenc", "avif");
    return 0;
}
