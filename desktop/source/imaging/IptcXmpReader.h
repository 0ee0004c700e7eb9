#ifndef QN_IMAGING_IPTCXMPREADER_H
#define QN_IMAGING_IPTCXMPREADER_H

#include "imaging/DescriptiveMetadata.h"

#include <exiv2/exiv2.hpp>

#include <string>

// Reads the IPTC Photo Metadata of a picture's comment blocks into one value per field, as
// the Metadata Working Group's guidelines tell a reader to reconcile Exif, IPTC-IIM and XMP:
// - the IPTC digest (Photoshop resource 0x0425) says whether the IIM still is what the XMP
//   was written with. When it matches, or there is none, XMP wins and IIM fills what XMP
//   lacks; when it does not match, an IIM value that differs from the XMP one wins (a value
//   equal to the XMP's keeps the XMP's languages);
// - Exif's ImageDescription, Artist and Copyright come last, for what neither has;
// - dates: Exif's own DateTimeOriginal is not read here (the caller has it); then XMP's
//   exif:DateTimeOriginal, then photoshop:DateCreated or IIM 2:55/2:60 by the digest rule,
//   then xmp:CreateDate.
// IIM texts are decoded by the coded character set of dataset 1:90 (ESC % G: UTF-8; none:
// Latin-1); bytes that are no UTF-8 are read as Latin-1 with a note. Only the imaging
// layer's sources include this header (it names exiv2 types).
class IptcXmpReader {
public:
    // photoshopResources: the file's Photoshop image resource block (a JPEG's APP13 data after
    // its signature, a TIFF's ImageResources tag), empty when it has none. xmpDamaged: the file
    // held an XMP packet that is not well-formed (the XMP block is then empty).
    static DescriptiveMetadata Read(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc,
                                    const Exiv2::XmpData& xmp, const std::string& photoshopResources,
                                    bool xmpDamaged);

    // The MD5 digest of the IIM block held in a Photoshop resource block, and the digest the
    // block records (resource 0x0425); each empty when the block has none.
    static std::string IimDigest(const std::string& photoshopResources);
    static std::string RecordedDigest(const std::string& photoshopResources);

    // A text of an IIM dataset as UTF-8: utf8 says the coded character set names UTF-8; bytes
    // that are not valid UTF-8 are read as Latin-1 (and valid is set false).
    static std::string IimText(const std::string& bytes, bool utf8, bool* valid = nullptr);
};

#endif
