#ifndef QN_IMAGING_BMPRUNLENGTHCHECK_H
#define QN_IMAGING_BMPRUNLENGTHCHECK_H

#include <QByteArray>

#include <string>

// Qt's BMP reader takes a run-length (RLE4, RLE8) bitmap that ends early as a whole picture,
// its missing rows black. This walks the runs (without drawing them) and refuses such a file
// before the decode: the data must reach its end-of-bitmap mark or its last row. Plain rows
// are checked against the file's size by the header reader.
class BmpRunLengthCheck {
public:
    // Throws QNImagingException LoadFailed "cut short" for a run-length BMP whose data ends
    // early; any other file passes.
    static void ThrowIfCutShort(const std::string& path);
    // The same for the bytes of a whole file; what names it in the message.
    static void ThrowIfCutShort(const QByteArray& file, const std::string& what);
};

#endif
