#ifndef QN_EXPORT_EXPORTMETADATAWRITER_H
#define QN_EXPORT_EXPORTMETADATAWRITER_H

#include "filecomments/DescriptiveMetadata.h"

#include <string>
#include <vector>

namespace QN {
class DataElementManager;
class Image;
} // namespace QN

// Puts a catalogued picture's own data into its exported copy, the way the import reads it
// back (see ImportMetadataMapper and the table in the README): every author as creator (the
// first with contact info), the first distributor as licensor and credit line, the comment
// elements as title, headline and caption (by their purposes), other elements as keywords, persons shown, the first
// location (in the fields the picture's file had, else its parts in sublocation, city, region
// and country) and event, the "Exclusive rights" and "Licence" limits as copyright notice and usage terms,
// the date created, the country and the GPS position; each element in its languages, the
// catalogue's first language also as "x-default". The imaging layer writes it (IPTC Core and
// Extension in XMP, the IIM datasets) into the copy, or into an XMP sidecar beside a copy
// that cannot hold it; the copy's own Exif stays but for its author, caption and copyright
// texts, and a copy of the picture's own file keeps its Exif block (maker notes) as it is.
class ExportMetadataWriter {
public:
    // The picture's data as the file will carry it. firstLocale: "DefaultLocale"; own: what
    // the picture's own file says (its location's fields go out where the catalogue's text is
    // still made of them, its time zone with the catalogue's time of creation).
    static DescriptiveMetadata Collect(const QN::Image& image, QN::DataElementManager& elements,
                                       const std::string& firstLocale, const DescriptiveMetadata& own = {});

    // Writes the picture's data into the exported file at path (never a file of the
    // catalogue): the catalogue's values take the place of what the file said of them, so a
    // value the user removed does not go out from an old copy either; a copy of the picture's
    // own file (copied, not converted) keeps its Exif block. The sidecar's path, when one was
    // written, is returned (else empty); notes (when given) gets a line for each part of the
    // file's own data that had to be left out (extended XMP too large for the copy).
    // Throws the QNException family when the file or sidecar cannot be written.
    static std::string Write(const QN::Image& image, const std::string& path, bool converted,
                             std::vector<std::string>* notes = nullptr);
};

#endif
