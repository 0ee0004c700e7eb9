// The picture header reader and the decode behind it, on bytes from anywhere: the same
// calls as for a picture in memory (a stored thumbnail or preview). Every failure must be a
// QNImagingException; no crash, no sanitizer report, no allocation beyond the decode limit.
// Metafiles are left to the metafile target (fuzz/wmf).

#include "imaging/ImageFileReader.h"
#include "imaging/ImageHeaderReader.h"
#include "imaging/ImagingLimits.h"
#include "imaging/QNImagingException.h"
#include "imaging/WmfContainer.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ImagingLimits::Apply();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (WmfContainer::LooksLikeWmf(bytes))
        return -1; // not kept in the corpus
    try {
        const ImageFileInfo info = ImageHeaderReader::ReadBytes(bytes);
        if (info.width <= 0 || info.height <= 0 || info.bitsPerPixel <= 0)
            std::abort(); // the reader promises a size and a depth
    } catch (const QNImagingException&) {
        return 0;
    }
    try {
        const RasterImage image = ImageFileReader::LoadBytes(bytes);
        if (!image.IsAllocated())
            std::abort();
    } catch (const QNImagingException&) {
    }
    return 0;
}
