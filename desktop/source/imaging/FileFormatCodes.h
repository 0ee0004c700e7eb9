#ifndef QN_IMAGING_FILEFORMATCODES_H
#define QN_IMAGING_FILEFORMATCODES_H

#include <string>

// The numeric file-format codes that the import, export, editor and thumbnail code pass when
// they save a picture, and the names the layer uses for them.
class FileFormatCodes {
public:
    static constexpr int Bmp = 6;
    static constexpr int Jfif = 10; // JPEG as written for thumbnails and previews
    static constexpr int Wmf = 15;
    static constexpr int Png = 75;
    static constexpr int Tiff = 96;
    static constexpr int Jpeg = 101;

    // One of the codes above.
    static bool IsKnown(int code);
    static bool IsJpeg(int code) { return code == Jpeg || code == Jfif; }
    // The format's MIME-like value in the data-element file ("image/png", ..., "wmf") and
    // back; -1 for a value the layer does not write.
    static int FromFormatValue(const std::string& value);
    static std::string FormatValue(int code);
};

#endif
