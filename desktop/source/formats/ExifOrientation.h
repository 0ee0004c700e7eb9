#ifndef QN_FORMATS_EXIFORIENTATION_H
#define QN_FORMATS_EXIFORIENTATION_H

#include <cstddef>
#include <cstdint>

// The orientation tag of an Exif block as a container carries it (a WebP's EXIF chunk): the
// TIFF header and its first directory, with or without the "Exif\0\0" that some writers put
// before them.
class ExifOrientation {
public:
    // 1 to 8; 1 when the block has no orientation or is damaged.
    static int Of(const std::uint8_t* data, std::size_t size);
};

#endif
