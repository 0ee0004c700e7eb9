// Seeds of the jxl target: pictures by cjxl, with and without alpha.

#include "../LibraryReaderSeeds.h"

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QNFuzz::EncodeSeeds(QNFuzz::SeedFolder(argc, argv), "cjxl", "jxl");
    return 0;
}
