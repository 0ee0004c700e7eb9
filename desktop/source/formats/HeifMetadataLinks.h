#ifndef QN_FORMATS_HEIFMETADATALINKS_H
#define QN_FORMATS_HEIFMETADATALINKS_H

#include <QByteArray>

#include <cstdint>

// The links of a HEIF file's metadata items (Exif, XMP) to the images they describe, as
// libheif 1.15 takes them: it refuses a whole file whose metadata item describes no image or
// several ("Metadata not correctly assigned to image"), as the newest phones write them (their
// Exif describes the picture and its gain map). SingleLinked gives a copy that libheif reads:
// each such link keeps one image, the primary where it is among them, and a link to none is
// dropped. The copy's item data stays where it was: the meta box is rewritten at the end of the
// file and its old place becomes free space.
class HeifMetadataLinks {
public:
    // The repaired copy, or an empty array when the file has no such link (or its boxes
    // cannot be rewritten).
    static QByteArray SingleLinked(const QByteArray& file, std::uint32_t primary);
};

#endif
