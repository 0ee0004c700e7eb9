#ifndef QN_PICTURE_PNGSTRUCTURE_H
#define QN_PICTURE_PNGSTRUCTURE_H

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <functional>
#include <string>

class QIODevice;

// What a PNG's own chunks say, read without decoding: its header, its colour key, and the
// text chunks (tEXt, zTXt, iTXt) as Qt's reader and exiv2 hold them, every compressed one
// inflated. The same checks serve a PNG file and a PNG inside another file (a metafile's
// bitmap).
class PngStructure {
public:
    struct Facts {
        int width = 0;
        int height = 0;
        int bitsPerPixel = 0; // depth times channels
        bool interlaced = false;
        // The bytes a pixel as Qt's reader decodes it.
        int decodedBytesPerPixel = 0;
        std::int64_t textBytes = 0;
        // 16-bit colour with a transparent colour (tRNS): Qt's reader shifts its channels, so it
        // is decoded without the chunk and the colour applied after (ColourKey).
        bool colourKey = false;
    };

    // The transparent colour of a 16-bit colour PNG: where its tRNS chunk lies (its length
    // field to its check sum), and the colour.
    struct ColourKey {
        qint64 at = -1;
        qint64 length = 0;
        std::uint16_t red = 0;
        std::uint16_t green = 0;
        std::uint16_t blue = 0;
        bool Found() const { return at >= 0; }
        // The picture decoded without the chunk (16-bit colour) with every pixel of the
        // colour made transparent: 16-bit colour with alpha.
        QImage Applied(QImage image) const;
    };
    // The key of a 16-bit colour PNG, looked for in the chunks before its image data; none
    // for any other PNG.
    static ColourKey KeyOf(QIODevice& device);

    // Qt's reader keeps every text chunk, inflated, as the picture's text: the bytes, a copy in
    // UTF-16 and its simplified copy (a 2 MB file of 500 compressed chunks took 5.5 GB).
    static constexpr int TextCopies = 5;

    // Reads the chunks from the start of a PNG (at the device's offset 0). Throws
    // QNImagingException LoadFailed for a damaged header or a chunk other than the image data
    // that runs past the end (libpng allocates the length it gives before it reads it), and
    // PictureTooLarge for text beyond ImagingLimits::MaxTextBytes.
    static Facts Read(QIODevice& device);
    static Facts Read(const QByteArray& bytes);

    // What Qt's PNG reader holds for a whole decode: the picture and its text.
    static std::int64_t DecodeBytes(const Facts& facts);

    // One walk over the chunks: the text bytes (counted up to limit), and the first chunk
    // other than the image data that runs past the end of the file; its type is empty when
    // there is none. Each piece of text, as it is read or inflated, goes to the visitor.
    struct Walk {
        std::int64_t inflatedBytes = 0;
        std::string cutType;
        std::int64_t cutLength = 0;
        std::int64_t cutRoom = 0; // the bytes the file has after that chunk's start
    };
    using TextVisitor = std::function<void(const char* text, std::size_t bytes)>;
    static Walk Chunks(QIODevice& device, std::int64_t limit, const TextVisitor& visit = {});
};

#endif
