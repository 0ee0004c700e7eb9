#ifndef QN_PICTURE_IMAGEFILEINFO_H
#define QN_PICTURE_IMAGEFILEINFO_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What a picture file's header says, read without decoding the pixels.
struct ImageFileInfo {
    std::string format;   // "bmp", "png", "jpeg", "tiff", "wmf", or the name of Qt's reader
    int width = 0;        // as stored in the file
    int height = 0;
    int bitsPerPixel = 0; // the file's own depth: 24 for an RGB JPEG, 32 for RGBA PNG, 8 for grey
    int orientation = 1;  // Exif orientation 1 to 8 (1 = upright); 1 where the file has none
    bool interlaced = false; // PNG: rows stored in passes (a scaled decode then holds them all)
    bool colourKey = false;  // PNG: 16-bit colour with a transparent colour (decoded with alpha)
    int previewWidth = 0;    // camera RAW: the embedded JPEG preview's size (0 when it has none)
    int previewHeight = 0;
    bool grey = false;       // TIFF: grey samples and no alpha (decoded to 1-bit, 8 or 16-bit grey)
    // What a decode holds, decided from the header by the format's reader: the bytes of one
    // decoded pixel (0: as bitsPerPixel says) and what the decoder holds beside the picture
    // (a multi-scan JPEG's coefficients, a TIFF tile).
    int decodedBytesPerPixel = 0;
    std::int64_t decoderBytes = 0;
    // JPEG: the spans (offset, bytes) of its extended XMP segments, which a decode skips.
    std::vector<std::pair<std::int64_t, std::int64_t>> unusedSpans;

    // Orientations 5 to 8 turn the picture by a quarter: width and height change places.
    bool IsTransposed() const { return orientation >= 5 && orientation <= 8; }
    // The size as shown (readers apply the orientation).
    int DisplayWidth() const { return IsTransposed() ? height : width; }
    int DisplayHeight() const { return IsTransposed() ? width : height; }
};

#endif
