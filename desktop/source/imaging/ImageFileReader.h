#ifndef QN_IMAGING_IMAGEFILEREADER_H
#define QN_IMAGING_IMAGEFILEREADER_H

#include "picture/ImageFileInfo.h"
#include "imaging/ProgressReporter.h"
#include "imaging/RasterImage.h"

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <string>

// Loads picture files: BMP, PNG, JPEG, TIFF, WMF (its records played into a picture), and
// whatever else Qt's readers take. The format is decided from the content, not the name. Pictures come out
// upright (Exif orientation applied); files are never changed. Headers beyond the program's
// decode limit are refused before any pixel is allocated. Every failure is a
// QNImagingException (LoadFailed, PictureTooLarge, Cancelled).
class ImageFileReader {
public:
    // The header only (size as stored, the file's depth, orientation), size limit checked.
    static ImageFileInfo ReadInfo(const std::string& path);

    // The whole picture. The progress callback hears 0 and 100 (a decode cannot report
    // in between) and may cancel before the decode starts.
    static RasterImage Load(const std::string& path, const ProgressCallback& progress = {});

    // The picture decoded straight to the given upright size (aspect not adjusted): JPEG is
    // decoded at 1/2, 1/4 or 1/8 inside the decoder and then smoothed to the size, so a
    // thumbnail of a large JPEG never holds the full picture in memory. The result's file
    // info is the full header.
    static RasterImage LoadScaled(const std::string& path, const QSize& size);

    // For looking at only (the editor's display, the slideshow, the details): the whole
    // picture, or, when decoding it whole would pass the decode budget's limit, the picture at
    // the largest upright size whose decode fits in it (a camera RAW developed at half size, a
    // JPEG reduced inside its decoder), marked RasterImage::IsReduced. A picture that no size
    // brings within the limit is refused as Load refuses it. Never for a picture that is
    // written, converted or exported: those need every pixel.
    static RasterImage LoadForViewing(const std::string& path, const ProgressCallback& progress = {});
    // The largest upright size, keeping the aspect, at which a decode of the picture holds at
    // most the bytes (the full size when a whole decode fits); an invalid size when none does.
    static QSize LargestSizeWithin(const ImageFileInfo& info, std::int64_t bytes);

    // The most memory a decode of the picture holds at once (bytes), whole or scaled to the
    // size (an invalid size for a whole decode), from the header alone: the decoded picture
    // (ImageFileInfo::decodedBytesPerPixel) and what its decoder holds beside it
    // (ImageFileInfo::decoderBytes: a progressive JPEG's coefficients, a TIFF tile).
    // Decoders that reduce as they read (JPEG, 8-bit colour PNG) hold little of a scaled
    // picture; the others decode it whole, and smooth scaling works on 32- or 64-bit pixels,
    // so a grey, palette or 16-bit grey picture is converted to one first. Load and LoadScaled
    // charge it against the process's DecodeBudget (waiting while other threads' decodes leave
    // too little, refusing with PictureTooLarge beyond the whole budget) and bound the
    // decode's time (DecodeDeadline, ImagingLimits::MaxDecodeSeconds), a picture inside another
    // file (a RAW's preview, a metafile's bitmap) too; a stop bound to the thread (the import's
    // Cancel, DecodeDeadline::StopScope) ends the decode with Cancelled. A caller that holds
    // more than the decode (a conversion keeps a copy) takes a DecodeCharge of its own first,
    // which then covers the reader's.
    static std::int64_t DecodeBytes(const ImageFileInfo& info, const QSize& scaledTo);
    // What a conversion of the whole picture into a file of that format code holds at most:
    // the decode, or, once the decoder has let go of its own buffers, the picture and the copy
    // the writer converts it into (the thumbnail is made from it a few rows at a time). Not
    // twice the decode: a camera RAW file's decoder holds several times its picture, and only
    // while it decodes. A grey or bilevel TIFF saved as PNG is written as it is decoded, a row
    // at a time: the picture, the thumbnail's band or the written file (held while its
    // comments go in, after the picture is let go), and the writer's state.
    static std::int64_t ConversionBytes(const ImageFileInfo& info, int formatCode);

    // A picture held in memory (a stored thumbnail, a preview).
    static RasterImage LoadBytes(const QByteArray& bytes);
};

#endif
