// Seeds of the webp target: lossy pictures by cwebp, with and without alpha, and one whose
// Exif (written by exiftool) turns it.

#include "../LibraryReaderSeeds.h"

#include <QProcess>
#include <QStandardPaths>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QNFuzz::fs::path out = QNFuzz::SeedFolder(argc, argv);
    QNFuzz::EncodeSeeds(out, "cwebp", "webp");
    const std::string turned = (out / "turned.webp").string();
    std::string why;
    if (QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty() ||
        !QNLibraryFormatFiles::Encode(QNFuzz::SeedPattern(12, 9, false), "cwebp", turned, why)) {
        std::fprintf(stderr, "seeds: no turned WebP (%s)\n", why.empty() ? "exiftool is not installed" : why.c_str());
        return 0;
    }
    QProcess p;
    p.start(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"), QStringLiteral("-n"),
                                         QStringLiteral("-Orientation=6"), QString::fromStdString(turned)});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        std::fprintf(stderr, "seeds: exiftool could not turn the WebP\n");
    return 0;
}
