#ifndef QN_FUZZ_LIBRARYREADERFUZZ_H
#define QN_FUZZ_LIBRARYREADERFUZZ_H

// The body shared by the targets of the readers over outside libraries (heif, webp, jxl, raw):
// bytes that the reader claims by their signature are read for their header, then decoded
// whole and to a thumbnail's size, from memory, as a stored preview would be; a camera file
// is read from a file as well (LibRaw reads files its own way), to a thumbnail's size. Every
// failure must be a QNImagingException; a decode larger than the fuzzer's memory allows is not
// attempted (the size checks themselves are reached by the header read).

#include "FuzzSupport.h"

#include "formats/PictureSource.h"
#include "picture/ImageFileInfo.h"
#include "picture/ImagingLimits.h"
#include "picture/QNImagingException.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace QNFuzz {

// Pictures of up to this many pixels are decoded (16 million: a decode holds some twenty
// bytes a pixel at most, within the target's memory).
constexpr std::int64_t DecodePixels = std::int64_t(16) * 1024 * 1024;

inline void QuietQt()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    ImagingLimits::Apply();
}

template <class Reader, class Claims>
int RunLibraryReader(const std::uint8_t* data, std::size_t size, Claims claims, bool fromFileToo)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!claims(bytes))
        return -1; // another reader's input: not kept in the corpus
    std::vector<PictureSource> sources = {PictureSource::Bytes(bytes)};
    if (fromFileToo) {
        const std::string path = (ScratchFolder() / "picture.dng").string();
        WriteBytes(path, data, size);
        sources.push_back(PictureSource::File(path));
    }
    for (const PictureSource& source : sources) {
        ImageFileInfo info;
        try {
            info = Reader::ReadInfo(source);
            if (info.width <= 0 || info.height <= 0 || info.bitsPerPixel <= 0)
                std::abort(); // the reader promises a size and a depth
            ImagingLimits::CheckHeaderSize(info.width, info.height, "fuzz input");
        } catch (const QNImagingException&) {
            continue;
        }
        if (std::int64_t(info.width) * info.height > DecodePixels)
            continue;
        // From a file only the thumbnail: the whole decode is the same code as from memory.
        const bool whole = !source.IsFile();
        for (const QSize& size : {QSize(100, 75), QSize()}) {
            if (!size.isValid() && !whole)
                continue;
            try {
                const QImage image = Reader::Decode(source, info, size);
                if (image.isNull())
                    std::abort();
            } catch (const QNImagingException&) {
            }
        }
    }
    return 0;
}

} // namespace QNFuzz

#endif
