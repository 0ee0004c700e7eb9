#ifndef QN_IMAGING_TIFFFILEREADER_H
#define QN_IMAGING_TIFFFILEREADER_H

#include <QImage>

#include <string>

// Decodes, with libtiff, the TIFF layouts that Qt's TIFF reader gets wrong or refuses: grey
// with an alpha sample (Qt drops the alpha), grey of other depths than 1, 8 and 16 bits (12-bit
// grey is refused; it is held as 16-bit grey here), 16-bit grey stored white-is-zero (Qt
// decodes it at 8 bits) and 16-bit CMYK (refused; held as 16-bit RGB). Strips of chunky
// unsigned samples only; everything else is left to Qt's reader. The picture comes out as
// stored (no orientation applied).
class TiffFileReader {
public:
    // True when the file is such a TIFF: image holds its picture. False, image untouched,
    // for any other file. Throws QNImagingException LoadFailed for a damaged picture of one
    // of those layouts, PictureTooLarge beyond the program's decode limit.
    static bool ReadWhereQtFallsShort(const std::string& path, QImage& image);
};

#endif
