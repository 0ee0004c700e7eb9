// Seeds of the jxl target: pictures by cjxl, with and without alpha, one turned by its
// codestream's orientation (recompressed from a JPEG whose Exif says 6) and a 16-bit grey
// picture with alpha.

#include "../LibraryReaderSeeds.h"

#include <QProcess>
#include <QStandardPaths>

#include <exiv2/exiv2.hpp>

namespace {

// Makes JPEG XL seeds by running cjxl, first on the shared patterns and then on two sources
// written here: a JPEG turned through its Exif and a 16-bit grey picture with alpha. Cjxl reports
// false if the tool is not found, takes longer than 60 seconds or exits with an error. A failed
// step prints a message and the rest goes on, and the source files are removed afterwards.
bool Cjxl(const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(QStringLiteral("cjxl")).isEmpty())
        return false;
    QProcess p;
    p.start(QStringLiteral("cjxl"), arguments);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QNFuzz::fs::path out = QNFuzz::SeedFolder(argc, argv);
    QNFuzz::EncodeSeeds(out, "cjxl", "jxl");

    const std::string jpeg = (out / "turned.jpg").string();
    if (QNFuzz::SeedPattern(12, 9, false).save(QString::fromStdString(jpeg), "JPEG", 90)) {
        try {
            auto image = Exiv2::ImageFactory::open(jpeg);
            image->readMetadata();
            Exiv2::ExifData exif = image->exifData();
            exif["Exif.Image.Orientation"] = std::uint16_t(6);
            image->setExifData(exif);
            // setExifData changes only the image in memory; the orientation has to be in the file
            // before cjxl opens it.
            image->writeMetadata();
            if (!Cjxl({QString::fromStdString(jpeg), QString::fromStdString((out / "turned.jxl").string())}))
                std::fprintf(stderr, "seeds: cjxl could not recompress the JPEG\n");
        } catch (const Exiv2::AnyError&) {
            std::fprintf(stderr, "seeds: the JPEG's Exif could not be written\n");
        }
        // Placed after the catch so that the JPEG is also removed when exiv2 throws.
        QFile::remove(QString::fromStdString(jpeg));
    }

    std::string pam = "P7\nWIDTH 12\nHEIGHT 9\nDEPTH 2\nMAXVAL 65535\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n";
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            for (const int v : {x * 5000, 65535 - y * 7000}) {
                // PAM stores 16-bit samples high byte first, grey before alpha: at x = 1 the grey
                // value 5000 is written as 0x13, 0x88. The largest x and y give 55000 and 9535, so
                // no sample leaves the 16-bit range.
                pam.push_back(static_cast<char>(v >> 8));
                pam.push_back(static_cast<char>(v & 0xFF));
            }
    const QNFuzz::fs::path grey = out / "grey-alpha.pam";
    QNFuzz::WriteBytes(grey, pam);
    // Distance 0 asks for lossless coding.
    if (!Cjxl({QString::fromStdString(grey.string()), QString::fromStdString((out / "grey-alpha.jxl").string()),
               QStringLiteral("-d"), QStringLiteral("0")}))
        std::fprintf(stderr, "seeds: cjxl could not encode the grey picture\n");
    QFile::remove(QString::fromStdString(grey.string()));
    return 0;
}
