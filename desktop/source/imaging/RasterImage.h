#ifndef QN_IMAGING_RASTERIMAGE_H
#define QN_IMAGING_RASTERIMAGE_H

#include "picture/ImageFileInfo.h"

#include <QImage>

#include <string>

// A picture in memory: its pixels (always upright: readers apply the Exif orientation), the
// depth it keeps for saving, and the file it came from (whose comments a conversion carries).
// Copies are independent (the pixels are copied when either side changes).
class RasterImage {
public:
    RasterImage() = default;
    // bitsPerPixel 0 takes the depth the image's format stands for.
    explicit RasterImage(const QImage& image, int bitsPerPixel = 0);

    bool IsAllocated() const { return !m_image.isNull(); }
    void Free();

    int GetWidth() const { return m_image.width(); }
    int GetHeight() const { return m_image.height(); }
    // The depth a save "as stored" writes: the file's own depth after a load (24 for an RGB
    // JPEG, although Qt holds it in 32 bits), kept through every operation.
    int GetBitsPerPixel() const { return m_bitsPerPixel; }
    void SetBitsPerPixel(int bits) { m_bitsPerPixel = bits; }

    const QImage& GetImage() const { return m_image; }
    // Replaces the pixels; depth, source and colour space stay (new pixels without a colour
    // space of their own take the picture's: turns and fills make images without one).
    void SetImage(const QImage& image);
    // Drops the texts the reader found in the file (PNG text chunks, a JPEG's comment, an XMP
    // packet among them), which Qt's writers would put into any file saved from the pixels.
    void DropTexts();
    // Drops only the texts that hold the file's XMP packet or its raw metadata profiles
    // (written with the comments of a save, never by Qt's writer); the others stay.
    void DropMetadataTexts();

    // The file the picture was loaded from; empty for a picture made in memory.
    const std::string& GetSourcePath() const { return m_sourcePath; }
    // The header of that file (the full size before any scaled decode).
    const ImageFileInfo& GetFileInfo() const { return m_fileInfo; }
    void SetSource(const std::string& path, const ImageFileInfo& info);
    // True for a picture decoded smaller than its file holds because the whole would pass the
    // decoding limit (ImageFileReader::LoadForViewing); kept through copies and changes, so a
    // viewer can say so and an editor never saves it over its file.
    bool IsReduced() const { return m_reduced; }
    void SetReduced(bool reduced) { m_reduced = reduced; }

    // The depth that a QImage format stands for: 1, 8, 16, 24, 32, 48 or 64.
    static int BitsPerPixelOf(const QImage& image);

private:
    QImage m_image;
    int m_bitsPerPixel = 0;
    std::string m_sourcePath;
    ImageFileInfo m_fileInfo;
    bool m_reduced = false;
};

#endif
