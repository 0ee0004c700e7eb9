#include "filecomments/QNImageComments.h"
#include "filecomments/QNImageCommentsBlocks.h"

#include "filecomments/CameraExifBlock.h"
#include "filecomments/ExivAccess.h"
#include "filecomments/IptcXmpReader.h"
#include "filecomments/JpegSegmentList.h"
#include "filecomments/XmpPacketFilter.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Tags of the first directory that describe how the pixels of the old file were stored; a
// new file has its own, so they are never carried over.
const char* const kStructureKeys[] = {
    "Exif.Image.NewSubfileType",   "Exif.Image.SubfileType",
    "Exif.Image.ImageWidth",       "Exif.Image.ImageLength",
    "Exif.Image.BitsPerSample",    "Exif.Image.Compression",
    "Exif.Image.PhotometricInterpretation", "Exif.Image.FillOrder",
    "Exif.Image.StripOffsets",     "Exif.Image.SamplesPerPixel",
    "Exif.Image.RowsPerStrip",     "Exif.Image.StripByteCounts",
    "Exif.Image.PlanarConfiguration", "Exif.Image.Predictor",
    "Exif.Image.ColorMap",         "Exif.Image.TileWidth",
    "Exif.Image.TileLength",       "Exif.Image.TileOffsets",
    "Exif.Image.TileByteCounts",   "Exif.Image.ExtraSamples",
    "Exif.Image.SampleFormat",     "Exif.Image.SubIFDs",
    "Exif.Image.JPEGInterchangeFormat", "Exif.Image.JPEGInterchangeFormatLength",
    "Exif.Image.YCbCrSubSampling",
    "Exif.Image.YCbCrCoefficients", "Exif.Image.ReferenceBlackWhite",
    "Exif.Image.InterColorProfile", "Exif.Image.XMLPacket",
    "Exif.Image.IPTCNAA",          "Exif.Image.ImageResources",
};

// Where the chroma samples sit: a JPEG's own tag, kept in a JPEG; it describes the stored
// YCbCr pixels of other formats, which a new file does not have.
const char* const kJpegOnlyKey = "Exif.Image.YCbCrPositioning";

// Puts the segments into a JPEG after its leading APP0 segments (JFIF), through a file
// beside it that then takes its place.
void InsertJpegSegments(const std::string& path, const std::vector<std::string>& segments)
{
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
        throw Exiv2::Error(Exiv2::kerNotAJpeg);
    std::size_t at = 2;
    while (at + 4 <= bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF &&
           static_cast<unsigned char>(bytes[at + 1]) == 0xE0) {
        const std::size_t length = (std::size_t(static_cast<unsigned char>(bytes[at + 2])) << 8) |
                                   static_cast<unsigned char>(bytes[at + 3]);
        if (length < 2 || at + 2 + length > bytes.size())
            break;
        at += 2 + length;
    }
    std::string inserted;
    for (const std::string& segment : segments)
        inserted += segment;
    bytes.insert(at, inserted);
    const std::string temporary = path + JpegSegmentList::SegmentsSuffix;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            throw Exiv2::Error(Exiv2::kerFileOpenFailed, temporary, "w", "write failed");
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        throw Exiv2::Error(Exiv2::kerFileRenameFailed, temporary, path, "rename failed");
    }
}

bool IsMakerNoteKey(const Exiv2::Exifdatum& datum)
{
    return CameraExifBlock::IsMakerNote(datum);
}

void EraseKey(Exiv2::ExifData& exif, const char* key)
{
    auto it = exif.findKey(Exiv2::ExifKey(key));
    while (it != exif.end()) {
        exif.erase(it);
        it = exif.findKey(Exiv2::ExifKey(key));
    }
}

template <class Data, class Key>
void SetIfPresent(Data& data, const char* key, long value)
{
    auto it = data.findKey(Key(key));
    if (it != data.end())
        it->setValue(std::to_string(value));
}

// What a JPEG's one XMP segment holds of a packet: its 65,533 bytes less the namespace name
// before the packet.
constexpr std::size_t MaxJpegPacketBytes = 65533 - 29;

// Gives the image the packet of its XMP values with the unread properties put back (those
// the values hold a property of are left out); in a JPEG, those that do not fit into its one
// XMP segment go into an extension, which is returned for the caller to put in after the
// write. Nothing to put back leaves the image's values to exiv2's own serialisation.
std::string PutUnread(Exiv2::Image& image, const Exiv2::XmpData& xmp,
                      const std::vector<XmpPacketFilter::Unread>& all)
{
    // Taken where they are: each copy of a history costs its megabytes.
    std::vector<const XmpPacketFilter::Unread*> unread;
    for (const XmpPacketFilter::Unread& property : all) {
        const std::string prefix = Exiv2::XmpProperties::prefix(property.ns);
        const std::string top = "Xmp." + prefix + "." + property.name;
        const bool held = std::any_of(xmp.begin(), xmp.end(), [&](const Exiv2::Xmpdatum& datum) {
            const std::string key = datum.key();
            return key.compare(0, top.size(), top) == 0 &&
                   (key.size() == top.size() || key[top.size()] == '[' || key[top.size()] == '/');
        });
        if (!held)
            unread.push_back(&property);
    }
    if (unread.empty() || !image.supportsMetadata(Exiv2::mdXmp))
        return std::string();
    std::string packet;
    if (!xmp.empty() && ExivAccess::Encode(packet, xmp, Exiv2::XmpParser::useCompactFormat) > 1)
        throw Exiv2::Error(Exiv2::kerErrorMessage, "the XMP values could not be serialised");
    std::string whole = XmpPacketFilter::WithUnread(packet, unread);
    std::string extension;
    if (image.imageType() == Exiv2::ImageType::jpeg && whole.size() > MaxJpegPacketBytes) {
        static const std::string empty = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"></rdf:RDF>"
                                         "</x:xmpmeta>";
        whole.clear();
        whole.shrink_to_fit();
        extension = XmpPacketFilter::WithUnread(empty, unread);
        XmpPacketFilter::Unread note;
        note.ns = "http://ns.adobe.com/xmp/note/";
        note.name = "HasExtendedXMP";
        note.markup = "<xmpNote:HasExtendedXMP>" + JpegSegmentList::ExtendedXmpGuid(extension) +
                      "</xmpNote:HasExtendedXMP>";
        note.bindings = {{"xmpNote", note.ns}};
        whole = XmpPacketFilter::WithUnread(packet, std::vector<const XmpPacketFilter::Unread*>{&note});
    }
    // Set as it is: setXmpPacket would parse it, history and all. The TIFF writer takes the
    // values' own packet, the others the image's. The image holds the values already.
    Exiv2::XmpData& carried = image.xmpData();
    carried.setPacket(whole);
    carried.usePacket(true);
    image.writeXmpFromPacket(true);
    image.xmpPacket() = std::move(whole);
    return extension;
}

} // namespace

void QNImageComments::WriteToFile(const std::string& path, int width, int height) const
{
    Exiv2::Image::AutoPtr image = ExivAccess::Open(path);
    ExivAccess::Guard("Cannot write the comments of " + path, [&] {
        if (image->imageType() == Exiv2::ImageType::bmp)
            return 0;
        const bool jpeg = image->imageType() == Exiv2::ImageType::jpeg;
        Exiv2::ExifData exif = m_blocks->exif;
        Exiv2::XmpData xmp = m_blocks->xmp;
        // The old embedded thumbnail shows the old pixels; structure tags describe the old file.
        Exiv2::ExifThumb(exif).erase();
        for (const char* key : kStructureKeys)
            EraseKey(exif, key);
        if (!jpeg)
            EraseKey(exif, kJpegOnlyKey);
        // The new pixels are upright and of the new size.
        SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Image.Orientation", 1);
        SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Photo.PixelXDimension", width);
        SetIfPresent<Exiv2::ExifData, Exiv2::ExifKey>(exif, "Exif.Photo.PixelYDimension", height);
        SetIfPresent<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.tiff.Orientation", 1);
        SetIfPresent<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.tiff.ImageWidth", width);
        SetIfPresent<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.tiff.ImageLength", height);
        SetIfPresent<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.exif.PixelXDimension", width);
        SetIfPresent<Exiv2::XmpData, Exiv2::XmpKey>(xmp, "Xmp.exif.PixelYDimension", height);
        // The new file holds no IPTC digest: where the old one said that the IIM changed after
        // the XMP, the XMP takes what a reader took from the IIM, so the file reads as before.
        IptcXmpReader::AdoptChangedIim(m_blocks->iptc, xmp, m_blocks->Extras());
        // Maker notes go out in the camera's own block, changed in place, where the format
        // holds one (JPEG, PNG); else exiv2 writes them as it decoded them, or, when only the
        // camera's own form will do, they are left out whole.
        const bool png = image->imageType() == Exiv2::ImageType::png;
        std::optional<std::string> exact;
        m_blocks->makerNotesLeftOut = false;
        if (std::any_of(exif.begin(), exif.end(), IsMakerNoteKey)) {
            if ((jpeg || png) && !m_blocks->exifBlock.empty())
                exact = CameraExifBlock::Edited(m_blocks->exifBlock, exif);
            if (exact && jpeg && CameraExifBlock::JpegSegment(*exact).empty())
                exact.reset();
            if (!exact && m_blocks->exactMakerNotes) {
                for (auto it = exif.begin(); it != exif.end();)
                    it = IsMakerNoteKey(*it) ? exif.erase(it) : std::next(it);
                m_blocks->makerNotesLeftOut = true;
            }
        }
        ExivAccess::ReadMetadata(*image);
        image->setExifData(exact ? Exiv2::ExifData() : exif);
        image->setIptcData(m_blocks->iptc);
        image->setXmpData(xmp);
        // What the read left out of the XMP goes back unparsed, after the values.
        const std::string extension = PutUnread(*image, xmp, m_blocks->unread);
        // The text as it was, not Qt's form of it, and without the zero byte exiv2 adds.
        const bool comment = jpeg && m_blocks->jpegComment;
        if (comment)
            image->clearComment();
        ExivAccess::WriteMetadata(*image);
        if (comment)
            JpegSegmentList::PutComment(path, *m_blocks->jpegComment);
        if (jpeg && !m_blocks->jpegSegments.empty())
            InsertJpegSegments(path, m_blocks->jpegSegments);
        if (exact && jpeg)
            JpegSegmentList::PutExifSegment(path, CameraExifBlock::JpegSegment(*exact));
        else if (exact)
            CameraExifBlock::PutIntoPng(path, *exact);
        if (!extension.empty())
            JpegSegmentList::PutExtendedXmp(path, extension);
        return 0;
    });
}

namespace {

// The Exif texts that describe the picture rather than the shot.
const char* const kDescriptionExifKeys[] = {
    "Exif.Image.ImageDescription", "Exif.Image.Artist",   "Exif.Image.Copyright",
    "Exif.Image.XPTitle",          "Exif.Image.XPComment", "Exif.Image.XPAuthor",
    "Exif.Image.XPKeywords",       "Exif.Image.XPSubject", "Exif.Image.DocumentName",
    "Exif.Photo.UserComment",      "Exif.Photo.CameraOwnerName", "Exif.Image.XMLPacket",
    "Exif.Image.IPTCNAA",          "Exif.Image.ImageResources",
};

} // namespace

void QNImageComments::DropDescriptions()
{
    ExivAccess::Guard("Cannot change comments", [&] {
        for (const char* key : kDescriptionExifKeys)
            EraseKey(m_blocks->exif, key);
        return 0;
    });
    m_blocks->DropAllButCamera();
}

void QNImageComments::DropMakerNotes()
{
    ExivAccess::Guard("Cannot change comments", [&] {
        Exiv2::ExifData& exif = m_blocks->exif;
        for (auto it = exif.begin(); it != exif.end();)
            it = IsMakerNoteKey(*it) ? exif.erase(it) : std::next(it);
        return 0;
    });
}

void QNImageComments::SetMakerNotesExactOrNone(bool on)
{
    m_blocks->exactMakerNotes = on;
}

bool QNImageComments::MakerNotesLeftOut() const
{
    return m_blocks->makerNotesLeftOut;
}

bool QNImageComments::HasMakerNotes() const
{
    return ExivAccess::Guard("Cannot read comments", [&] {
        const Exiv2::ExifData& exif = m_blocks->exif;
        return std::any_of(exif.begin(), exif.end(), IsMakerNoteKey);
    });
}
