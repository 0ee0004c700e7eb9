#ifndef QN_IMAGING_TIFFFILEREADER_H
#define QN_IMAGING_TIFFFILEREADER_H

#include <QImage>

#include <string>

// Decodes TIFF files with libtiff in every layout it reads: chunky and planar samples, strips
// and tiles, 1 to 32 bits of unsigned or signed integers and 32- or 64-bit floating point
// (mapped onto the displayable range: kept as they are when they lie within 0 to 1, else
// stretched from their least to their greatest value), grey, palette, RGB and CMYK with or
// without alpha; YCbCr, CIE L*a*b* and the other colour models through libtiff's own RGBA
// conversion. Grey and colour of more than 8 bits are held at 16 bits a sample, so that
// nothing of their precision is lost. The picture comes out as stored (no orientation
// applied), with its resolution and colour profile. Chunky strips are read row by row, planar
// strips a strip of every plane at a time, tiles one at a time (what ImageHeaderReader charges
// as the decoder's bytes); the decode looks at the thread's DecodeDeadline as it goes.
class TiffFileReader {
public:
    // Throws QNImagingException LoadFailed with libtiff's reason for what it cannot read,
    // PictureTooLarge beyond the program's decode limit or time.
    static QImage Read(const std::string& path);
};

#endif
