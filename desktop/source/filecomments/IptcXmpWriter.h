#ifndef QN_FILECOMMENTS_IPTCXMPWRITER_H
#define QN_FILECOMMENTS_IPTCXMPWRITER_H

#include "filecomments/DescriptiveMetadata.h"

#include <string>
#include <vector>

// Writes a picture's descriptive data into a file the program has just made (an exported
// copy, never a repository picture): IPTC Core and Extension in XMP and the matching IPTC-IIM
// datasets (in UTF-8, with the coded character set that says so), over what the file has of
// them; the file's other Exif and XMP stay as they are. A file whose format cannot hold
// XMP (BMP, WMF, camera RAW files, formats exiv2 cannot write), and a copy of a picture's own
// TIFF or WebP file with a camera's maker notes (which exiv2 would write anew), gets an XMP
// sidecar beside it instead: the file's whole name + ".xmp", never over an existing file.
class IptcXmpWriter {
public:
    enum class Result { Embedded, Sidecar, Nothing };

    // sidecar: set to the sidecar's path when one was written. Nothing to write (an empty
    // value) writes no sidecar, but a file that holds the data itself loses its old values. The Exif texts of author, caption and copyright follow the
    // values (all creators in Artist, "; " between them); the IIM datasets are cut to their
    // lengths at a character's end; a JPEG's IPTC digest is made fresh. keepExifBlock (a copy
    // of a picture's own file): a JPEG's Exif block, with the camera's maker notes, stays
    // byte for byte but for those texts, changed in place where they have room and blanked
    // where they have not. A character XMP cannot carry is mended in its value
    // (XmlSafeText) and notes (when given) gets a line that names the field. A copy of the
    // picture's own file keeps, of Location Shown and Licensor, the entries after the first
    // and the first one's fields the catalogue has no field for. Throws QNImagingException
    // MetadataFailed when the file or the sidecar cannot be written, or when a sidecar's name
    // is taken; the file is then as it was and no sidecar is left.
    // A JPEG's extended XMP goes into its one new packet; what does not fit is left out, and
    // notes (when given) gets a line that names it.
    static Result Write(const std::string& path, const DescriptiveMetadata& values, std::string* sidecar = nullptr,
                        bool keepExifBlock = false, std::vector<std::string>* notes = nullptr);

    // The sidecar's path of a picture file: its whole name + ".xmp" ("IMG_0001.heic.xmp"), so
    // that pictures of one base name in other formats each have their own.
    static std::string SidecarPath(const std::string& path);
    // The name earlier exports gave the sidecar, and other programs give theirs: the
    // extension replaced by ".xmp" ("IMG_0001.xmp").
    static std::string NamesakeSidecarPath(const std::string& path);
    // True when the file's format can hold the data itself (JPEG, TIFF, PNG, WebP).
    static bool CanEmbed(const std::string& path);
};

#endif
