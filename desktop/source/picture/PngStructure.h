#ifndef QN_PICTURE_PNGSTRUCTURE_H
#define QN_PICTURE_PNGSTRUCTURE_H

#include <QByteArray>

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
    };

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
