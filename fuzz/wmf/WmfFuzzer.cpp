// The metafile reader on bytes from anywhere: the header pass (every record checked, the
// frame and size found) and the playing of the records into a picture, at its own size and
// at a thumbnail's. Every failure must be a QNImagingException; no crash, no hang, no
// sanitizer report, and any input is drawn or refused within the run's limits of time and
// memory (fuzz/run.sh), which the reader's cost estimate is there to keep. The pixel limit is
// lower than the program's so that each run stays quick; the checks against it are the same.

#include "picture/QNImagingException.h"
#include "metafile/WmfContainer.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>

namespace {

const std::int64_t kPixelLimit = 2048 * 2048;

} // namespace

// fontconfig keeps its configuration until the process ends; that is no leak of the reader.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Text is drawn only with the font database of a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!WmfContainer::LooksLikeWmf(bytes))
        return -1; // not kept in the corpus
    try {
        const ImageFileInfo info = WmfContainer::ReadInfo(bytes, kPixelLimit);
        if (info.format != "wmf" || info.width <= 0 || info.height <= 0 || info.bitsPerPixel <= 0 ||
            std::int64_t(info.width) * info.height > kPixelLimit)
            std::abort(); // the reader promises a size within the limit and a depth
        const QImage picture = WmfContainer::Render(bytes, QSize(), kPixelLimit);
        if (picture.size() != QSize(info.width, info.height))
            std::abort();
        const QImage thumbnail = WmfContainer::Render(bytes, QSize(64, 48), kPixelLimit);
        if (thumbnail.size() != QSize(64, 48))
            std::abort();
    } catch (const QNImagingException&) {
    }
    return 0;
}
