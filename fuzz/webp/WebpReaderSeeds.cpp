// Seeds of the webp target: lossy pictures by cwebp, with and without alpha.

#include "../LibraryReaderSeeds.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QNFuzz::EncodeSeeds(QNFuzz::SeedFolder(argc, argv), "cwebp", "webp");
    return 0;
}
