// The picture header reader and the decode behind it, on bytes from anywhere: the calls for
// a picture in memory (a stored thumbnail or preview) and for a file made into a thumbnail.
// Every failure must be a QNImagingException; no crash, no sanitizer report, no allocation
// beyond the decode limit. Metafiles are left to the metafile target (fuzz/wmf).

#include "FuzzSupport.h"

#include "imaging/ImageFileReader.h"
#include "imaging/ImageHeaderReader.h"
#include "picture/DecodeBudget.h"
#include "picture/ImagingLimits.h"
#include "picture/QNImagingException.h"
#include "metafile/WmfContainer.h"

#include <QByteArray>
#include <QImageReader>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
constexpr int DecodeLimitMegabytes = 128;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Qt's readers warn about every damaged file; millions of lines say nothing here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // The program admits pictures of up to 1 GB (real camera files); the fuzzer allows the
    // target 300 MB. So here pictures are decoded up to Qt's own default limit, and a larger
    // header is only read, not decoded: what a decoder may allocate stays within the budget.
    ImagingLimits::Apply();
    QImageReader::setAllocationLimit(DecodeLimitMegabytes);
    // The readers that are ours (TIFF) and what decoders hold beside the picture are bounded
    // by the decode budget: the same figure here.
    DecodeBudget::Instance().SetLimit(std::int64_t(DecodeLimitMegabytes) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (WmfContainer::LooksLikeWmf(bytes))
        return -1; // not kept in the corpus
    try {
        const ImageFileInfo info = ImageHeaderReader::ReadBytes(bytes);
        if (info.width <= 0 || info.height <= 0 || info.bitsPerPixel <= 0)
            std::abort(); // the reader promises a size and a depth
        // Decoded at up to 8 bytes a pixel (16-bit channels).
        if (std::int64_t(info.width) * info.height > (std::int64_t(DecodeLimitMegabytes) << 20) / 8)
            return 0;
    } catch (const QNImagingException&) {
        return 0;
    }
    try {
        const RasterImage image = ImageFileReader::LoadBytes(bytes);
        if (!image.IsAllocated())
            std::abort();
    } catch (const QNImagingException&) {
    }
    // And from a file, decoded straight to a thumbnail's size as the import does.
    const std::string path = (QNFuzz::ScratchFolder() / "picture").string();
    QNFuzz::WriteBytes(path, data, size);
    try {
        const RasterImage thumbnail = ImageFileReader::LoadScaled(path, QSize(100, 75));
        if (!thumbnail.IsAllocated())
            std::abort();
    } catch (const QNImagingException&) {
    }
    return 0;
}
