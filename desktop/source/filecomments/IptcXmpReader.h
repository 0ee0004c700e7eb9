#ifndef QN_FILECOMMENTS_IPTCXMPREADER_H
#define QN_FILECOMMENTS_IPTCXMPREADER_H

#include "filecomments/DescriptiveMetadata.h"

#include <exiv2/exiv2.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Reads the IPTC Photo Metadata of a picture's comment blocks into one value per field, as
// the Metadata Working Group's guidelines tell a reader to reconcile Exif, IPTC-IIM and XMP:
// - Exif's ImageDescription, Artist and Copyright come first where they are not blank (Artist
//   may name several creators, separated by semicolons);
// - the IPTC digest (Photoshop resource 0x0425) says whether the IIM still is what the XMP
//   was written with. When it matches, or there is none, XMP wins and IIM fills what XMP
//   lacks; when it does not match, an IIM value that differs from the XMP one wins (a value
//   equal to the XMP's keeps the XMP's languages), unless it is only the XMP text cut to the
//   dataset's length;
// - dates: Exif's own DateTimeOriginal is not read here (the caller has it); then XMP's
//   exif:DateTimeOriginal, then photoshop:DateCreated or IIM 2:55/2:60 by the digest rule,
//   then xmp:CreateDate.
// XMP names are matched by their namespace, whatever prefix the file binds it to. IIM texts
// are decoded by the coded character set of dataset 1:90 (ESC % G: UTF-8; ESC . A or ESC - A:
// Latin-1; none: Windows-1252, as older Windows writers left them); bytes that are no UTF-8
// are read as Windows-1252 with a note. Only the file comments' sources
// include this header (it names exiv2 types).
class IptcXmpReader {
public:
    // What the file holds beside the three decoded blocks.
    struct Extras {
        // The Photoshop image resource block (a JPEG's APP13 data after its signature, a
        // TIFF's ImageResources tag), empty when it has none.
        std::string photoshopResources;
        // The IIM block as a TIFF's tag 33723 holds it (padded to four bytes), for the digest
        // where the resource block does not hold the IIM itself.
        std::string iimBlock;
        // The prefixes the XMP packet binds, each with its namespace (XmpNamespaces).
        std::vector<std::pair<std::string, std::string>> xmpNamespaces;
        // The file held an XMP packet that is not well-formed (the XMP block is then empty).
        bool xmpDamaged = false;
    };

    static DescriptiveMetadata Read(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc,
                                    const Exiv2::XmpData& xmp, const Extras& extras);

    // When the digest says that the IIM was changed after the XMP was written, sets the XMP
    // values to what Read takes from the IIM (the other languages of a text stay): a file
    // written with them and without the digest reads alike. True when it changed any.
    static bool AdoptChangedIim(const Exiv2::IptcData& iptc, Exiv2::XmpData& xmp, const Extras& extras);

    // The prefix and namespace of every xmlns declaration of an XMP packet, in packet order.
    static std::vector<std::pair<std::string, std::string>> XmpNamespaces(const std::string& packet);

    // The IIM block held in a Photoshop resource block (resource 0x0404), empty when none.
    static std::string IimOf(const std::string& photoshopResources);
    // The MD5 digest of the IIM block held in a Photoshop resource block, and the digest the
    // block records (resource 0x0425); each empty when the block has none.
    static std::string IimDigest(const std::string& photoshopResources);
    static std::string RecordedDigest(const std::string& photoshopResources);

    // How much of an IIM block holds whole datasets: the bytes up to the end of the last
    // dataset before one that runs past the block (all of it when none does), and how many
    // datasets that is. damaged is set when a dataset runs past the end.
    static std::size_t IntactIimBytes(const std::string& block, int* datasets, bool* damaged);

    // A text of an IIM dataset as UTF-8: utf8 says the coded character set names UTF-8; bytes
    // that are not valid UTF-8 are read as Windows-1252 (and valid is set false), and so is
    // every text when utf8 is false.
    static std::string IimText(const std::string& bytes, bool utf8, bool* valid = nullptr);
    // Single-byte text as UTF-8: Windows-1252, or Latin-1 where a block names it.
    static std::string SingleByteText(const std::string& bytes, bool windows1252);
    // Whether the value of dataset 1:90 names Latin-1 (ESC . A, ESC - A).
    static bool NamesLatin1(const std::string& characterSet);
    // The zone of the picture's time of creation in minutes east of UTC, as the blocks say
    // it: Exif's OffsetTimeOriginal (or OffsetTime), XMP's exif:DateTimeOriginal or
    // photoshop:DateCreated, IIM's time created (2:60); none when none of them says one.
    static std::optional<int> CreationZone(const Exiv2::ExifData& exif, const Exiv2::IptcData& iptc,
                                           const Exiv2::XmpData& xmp);
    // True for a text that cameras write into Exif's ImageDescription on every picture (the
    // maker's or the model's name, "OLYMPUS DIGITAL CAMERA"): it says nothing of the picture
    // and counts as blank. Case and surrounding or repeated blanks do not matter.
    static bool IsCameraBoilerplate(const std::string& text);
};

#endif
