#ifndef QN_FILECOMMENTS_QNIMAGECOMMENTS_H
#define QN_FILECOMMENTS_QNIMAGECOMMENTS_H

#include "filecomments/DescriptiveMetadata.h"
#include "filecomments/FileCommentValues.h"

#include <memory>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The comment fields of one picture file (its Exif, IPTC and XMP blocks), read from the file
// a picture came from and written into the file of one later save, so that a converted or
// edited picture keeps them. Nothing is process-wide: a save writes the comments it is given
// and no others.
//
// The catalogue names the fields it reads by comment id; the ids map to Exif keys by meaning:
//    6 camera                 Exif.Image.Model
//    9 program                Exif.Image.Software
//   22 creation date/time     Exif.Photo.DateTimeOriginal
//   31 light source           Exif.Photo.LightSource
//   42 latitude reference     Exif.GPSInfo.GPSLatitudeRef
//   43 latitude               Exif.GPSInfo.GPSLatitude
//   44 longitude reference    Exif.GPSInfo.GPSLongitudeRef
//   45 longitude              Exif.GPSInfo.GPSLongitude
//   46 altitude reference     Exif.GPSInfo.GPSAltitudeRef
//   47 altitude               Exif.GPSInfo.GPSAltitude
//   58 direction              Exif.GPSInfo.GPSImgDirection
//  159 colour space           Exif.Photo.ColorSpace
//  172 file source            Exif.Photo.FileSource
class QNImageComments {
public:
    QNImageComments();
    QNImageComments(const QNImageComments& other);
    QNImageComments& operator=(const QNImageComments& other);
    ~QNImageComments();

    // Replaces the list with the comments of the file. A file without comments, or one whose
    // comments cannot be read, leaves the list empty (the comments count as missing); text
    // chunks or packets past ImagingLimits::MaxTextBytes are not read, with a note in the
    // descriptions.
    void ReadFromFile(const std::string& path);
    // What reading the comments of the file holds, beside the file (charged by ReadFromFile
    // unless an outer charge covers it; 0 for comments too large to be read).
    static std::int64_t HeldBytes(const std::string& path);
    // What reading a sidecar file (ReadSidecar) holds at most: its text and its parse; 0 for
    // none, or for one too large to be read.
    static std::int64_t SidecarHeldBytes(const std::string& path);
    // What the last read held, the sidecar's XMP included: about what parsing the
    // descriptions of the list holds.
    std::int64_t HeldBytes() const;
    // The comments of the file the picture was loaded from (empty for a picture made in memory):
    // of any picture that names the file it came from (GetSourcePath), as RasterImage does;
    // the comments need nothing else of it.
    template <class Picture>
    void ReadFromBitmap(const Picture& image)
    {
        if (image.GetSourcePath().empty())
            Clear();
        else
            ReadFromFile(image.GetSourcePath());
    }
    // How a sidecar is named: the picture file's whole name + ".xmp" ("name.heic.xmp"), which
    // belongs to that file whoever wrote it and whatever it says it describes; or its base
    // name + ".xmp" ("name.xmp"), which pictures of several formats may share.
    enum class SidecarNaming { WholeName, BaseName };
    // Takes the XMP of a sidecar file of the picture file named picture (its name without
    // folders) when the list holds no XMP of the picture's own that describes it (a camera's
    // rating alone does not), or when the program wrote the sidecar (its values then replace
    // all the file's own descriptions: XMP, IIM and the Exif texts); true when it did. A
    // base-name sidecar the program wrote for another file (its Xmp.qncat.Describes names
    // that file) is not taken (Serves). A sidecar another program wrote that is taken, and
    // every sidecar left out (too large, not well-formed, another file's, or another
    // program's beside the picture's own descriptions), is told with a note in the
    // descriptions; a missing one is no fault.
    bool ReadSidecar(const std::string& path, const std::string& picture,
                     SidecarNaming naming = SidecarNaming::BaseName);
    // Whether a sidecar the program wrote, at path and describing the file named describes,
    // serves the picture file named picture: always under the picture's whole name; under the
    // base name when it describes that picture, or a file no longer beside it that has the
    // picture's extension (a picture renamed with its sidecar).
    static bool Serves(const std::string& path, const std::string& describes, const std::string& picture,
                       SidecarNaming naming);
    // Whether the file at path is a sidecar the program wrote that serves the picture.
    static bool IsProgramSidecarOf(const std::string& path, const std::string& picture, SidecarNaming naming);
    // The name of the picture file that a sidecar the program wrote describes; empty for a
    // file the program did not write, or one that cannot be read.
    static std::string SidecarDescribes(const std::string& path);
    // Sidecars larger than this are not read.
    static constexpr std::uintmax_t MaxSidecarBytes = 16u * 1024 * 1024;

    bool IsEmpty() const;
    void Clear();
    // Clears the list and says why its comments were left out (a note in the descriptions).
    void LeaveOut(const std::string& reason);

    // The catalogue's comment ids that the list holds, ascending, each with its value as text
    // (texts up to their first zero byte, numbers in exiv2's text form).
    std::vector<std::pair<int, std::string>> Entries() const;
    // The Exif key of a comment id, or an empty text for an id the layer does not map.
    static std::string ExifKeyOf(int commentId);

    // The fields the catalogue takes, read and checked.
    FileCommentValues GetValues() const;
    // The IPTC and XMP descriptions, reconciled with each other and with Exif (IptcXmpReader).
    DescriptiveMetadata GetDescriptive() const;

    // Sets one Exif value from its text form (tests and programs that make pictures). Throws
    // QNImagingException MetadataFailed for an unknown key or a value that does not parse.
    void SetExifValue(const std::string& key, const std::string& value);
    // The text form of one Exif, IPTC or XMP value ("Exif.Image.Model", "Iptc....", "Xmp...."),
    // empty when the list does not hold it.
    std::string GetValueText(const std::string& key) const;

    // Writes the comments into a picture file just saved with the given pixel size. The
    // pixels of such a file are upright, so the orientation becomes 1; the size tags follow the
    // new size and the old embedded thumbnail is dropped. BMP and WMF files hold no comments
    // and get none. A JPEG read before gives a JPEG written its comment text as it was and its
    // CIFF block; its chroma siting tag stays in a JPEG. The XMP properties the read left out
    // before its parse (a document's history and ancestors) go in as the file held them, in
    // a JPEG's extended XMP where its one segment has no room. The new file holds no IPTC
    // digest: where the old one said that the IIM was changed after the XMP, the XMP takes
    // the IIM's values (IptcXmpReader::AdoptChangedIim), so that it reads as before. Throws
    // QNImagingException MetadataFailed.
    void WriteToFile(const std::string& path, int width, int height) const;

    // Keeps the camera's data only (for a copy that must say nothing of the picture beyond
    // how it was taken): the IPTC and XMP blocks, the JPEG comment and the Exif texts of
    // author, caption, rights and keywords go.
    void DropDescriptions();
    // Drops the camera's maker notes whole (every maker's directory and the raw block), for a
    // file into which exiv2 cannot write them.
    void DropMakerNotes();
    // Whether the Exif block holds maker notes.
    bool HasMakerNotes() const;
    // Maker notes go out in a JPEG's or PNG's copy as the camera wrote them: its own Exif
    // block (of the JPEG, PNG, WebP, HEIF or JPEG XL read before), changed in place. On, maker
    // notes that cannot go so (into a TIFF, a block that would have to grow, a source whose
    // block is not at hand: a TIFF or camera RAW) are left out whole and MakerNotesLeftOut
    // says so after the write; off, exiv2 writes them as it decoded them, which for several
    // makers is not what the camera wrote.
    void SetMakerNotesExactOrNone(bool on);
    bool MakerNotesLeftOut() const;

private:
    struct Blocks;
    std::unique_ptr<Blocks> m_blocks;
};

#endif
