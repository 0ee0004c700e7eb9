#include "filecomments/QNImageComments.h"
#include "filecomments/QNImageCommentsBlocks.h"

#include "model/exceptions/DebugSink.h"
#include "filecomments/CameraExifBlock.h"
#include "filecomments/ExivAccess.h"
#include "filecomments/ExtendedXmp.h"
#include "filecomments/JpegSegmentList.h"
#include "filecomments/IptcXmpReader.h"
#include "formats/HeifFileReader.h"
#include "filecomments/MetadataPackets.h"
#include "filecomments/PngTextChunks.h"
#include "filecomments/XmpPacketFilter.h"
#include "picture/DecodeBudget.h"
#include "picture/DecodeCharge.h"
#include "picture/DecodeDeadline.h"
#include "picture/ImagingLimits.h"

#include <exiv2/webpimage.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace {

// The catalogue's comment ids and the Exif keys that carry the same meaning.
struct CommentKey {
    int id;
    const char* key;
};

const CommentKey kCommentKeys[] = {
    {6, "Exif.Image.Model"},
    {9, "Exif.Image.Software"},
    {22, "Exif.Photo.DateTimeOriginal"},
    {31, "Exif.Photo.LightSource"},
    {42, "Exif.GPSInfo.GPSLatitudeRef"},
    {43, "Exif.GPSInfo.GPSLatitude"},
    {44, "Exif.GPSInfo.GPSLongitudeRef"},
    {45, "Exif.GPSInfo.GPSLongitude"},
    {46, "Exif.GPSInfo.GPSAltitudeRef"},
    {47, "Exif.GPSInfo.GPSAltitude"},
    {58, "Exif.GPSInfo.GPSImgDirection"},
    {159, "Exif.Photo.ColorSpace"},
    {172, "Exif.Photo.FileSource"},
};

// A camera's CIFF block ("II" or "MM", four bytes, "HEAP..."), kept in an APP0 segment.
bool IsCiffSegment(const std::string& segment)
{
    return segment.size() >= 14 && static_cast<unsigned char>(segment[1]) == 0xE0 &&
           (segment.compare(4, 2, "II") == 0 || segment.compare(4, 2, "MM") == 0) &&
           segment.compare(10, 4, "HEAP") == 0;
}

// A JPEG's APP13 segment of Photoshop image resources.
const char PhotoshopSignature[] = "Photoshop 3.0";
bool IsPhotoshopSegment(const std::string& segment)
{
    return segment.size() > 4 + sizeof PhotoshopSignature && static_cast<unsigned char>(segment[1]) == 0xED &&
           segment.compare(4, sizeof PhotoshopSignature, PhotoshopSignature, sizeof PhotoshopSignature) == 0;
}

// A packet that the library could not make sense of (it leaves the XMP block empty).
bool IsDamagedXmp(const std::string& packet, const Exiv2::XmpData& decoded)
{
    if (!decoded.empty() || packet.find_first_not_of(" \t\r\n", 0) == std::string::npos)
        return false;
    Exiv2::XmpData probe;
    const bool damaged = ExivAccess::Decode(probe, packet) != 0;
    return damaged;
}

std::string BytesOf(const Exiv2::ExifData& exif, const char* key, Exiv2::ByteOrder order = Exiv2::invalidByteOrder)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->size() == 0)
        return std::string();
    std::string bytes(static_cast<std::size_t>(it->size()), '\0');
    it->copy(reinterpret_cast<Exiv2::byte*>(&bytes[0]), order);
    return bytes;
}

// Packets larger than this are not read (a sidecar, libheif's XMP item).
constexpr std::uintmax_t MaxPacketBytes = QNImageComments::MaxSidecarBytes;
// What is cut from the parse is held as it stood from the read on, and twice more while a
// write puts it back (the packet with it, the toolkit's copy of that).
constexpr std::int64_t UnreadCopies = 3;

// The picture file a packet the program wrote as a sidecar names, when it is one.
std::optional<std::string> DescribedName(const Exiv2::XmpData& xmp, const std::string& path)
{
    return ExivAccess::Guard("Cannot read the sidecar " + path, [&]() -> std::optional<std::string> {
        const auto it = xmp.findKey(Exiv2::XmpKey(ExivAccess::DescribesKey));
        if (it == xmp.end())
            return std::nullopt;
        return it->toString();
    });
}

// Whether the XMP block holds anything beyond what exiv2's container reader makes up for an
// ISO media file (its Xmp.video properties).
bool HasOwnXmp(const Exiv2::XmpData& xmp)
{
    for (const Exiv2::Xmpdatum& datum : xmp)
        if (datum.groupName() != "video")
            return true;
    return false;
}

// Whether the file's own XMP describes the picture (a caption, an author, a keyword...): a
// camera's rating or an ISO media file's video properties do not, and leave that to a sidecar.
// One that cannot be read counts as describing it.
bool XmpDescribes(const Exiv2::XmpData& xmp)
{
    if (!HasOwnXmp(xmp))
        return false;
    try {
        return ExivAccess::Guard("Cannot read the descriptions", [&] {
            return IptcXmpReader::Read(Exiv2::ExifData(), Exiv2::IptcData(), xmp, IptcXmpReader::Extras())
                .HasDescriptions();
        });
    } catch (const QNImagingException& e) {
        QN::DebugOutput(e.GetMessage());
        return true;
    }
}

// exiv2 drops a whole IIM block when one dataset runs past its end (or, in some formats, keeps
// what came before without a word): the datasets before the damage are kept, and the damage
// is noted.
void SalvageIim(const std::string& block, Exiv2::IptcData& iptc, std::vector<std::string>& notes)
{
    if (block.empty())
        return;
    int datasets = 0;
    bool damaged = false;
    const std::size_t intact = IptcXmpReader::IntactIimBytes(block, &datasets, &damaged);
    if (!damaged)
        return;
    if (iptc.empty() && datasets > 0)
        Exiv2::IptcParser::decode(iptc, reinterpret_cast<const Exiv2::byte*>(block.data()),
                                  static_cast<std::uint32_t>(intact));
    notes.push_back(iptc.empty() ? std::string("its IPTC-IIM block is damaged and was left out")
                                 : "its IPTC-IIM block is damaged: the " + std::to_string(datasets) +
                                       " datasets before the damage were kept");
}

// A text value up to its first zero byte, without trailing blanks; empty counts as missing.
std::optional<std::string> TextOf(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->size() == 0)
        return std::nullopt;
    std::string text;
    if (it->typeId() == Exiv2::undefined || it->typeId() == Exiv2::unsignedByte) {
        // Bytes: read them as characters.
        for (long i = 0; i < it->count(); ++i)
            text.push_back(static_cast<char>(it->toLong(i)));
    } else {
        text = it->toString();
    }
    const auto zero = text.find('\0');
    if (zero != std::string::npos)
        text.erase(zero);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (text.empty())
        return std::nullopt;
    return text;
}

std::optional<long> IntegerOf(const Exiv2::ExifData& exif, const char* key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() < 1)
        return std::nullopt;
    return it->toLong(0);
}

// n rationals in degrees, minutes, seconds (missing later parts count 0); none when a
// denominator is 0.
std::optional<double> RationalsOf(const Exiv2::ExifData& exif, const char* key, int parts)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() < 1)
        return std::nullopt;
    double value = 0;
    double scale = 1;
    for (long i = 0; i < parts && i < it->count(); ++i) {
        const Exiv2::Rational r = it->toRational(i);
        if (r.second == 0)
            return std::nullopt;
        value += static_cast<double>(r.first) / r.second / scale;
        scale *= 60;
    }
    return value;
}

bool AllDigits(const std::string& s, size_t at, size_t length)
{
    for (size_t i = at; i < at + length; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

int Number(const std::string& s, size_t at, size_t length)
{
    int v = 0;
    for (size_t i = at; i < at + length; ++i)
        v = v * 10 + (s[i] - '0');
    return v;
}

// "YYYY:MM:DD HH:MM:SS". Cameras write zeros or blanks when they do not know the date: such
// a text, a text too short, or one that names no real date or time gives none.
std::optional<DateTime> CreationOf(const std::string& text)
{
    if (text.size() < 19)
        return std::nullopt;
    const size_t at[] = {0, 5, 8, 11, 14, 17};
    const size_t len[] = {4, 2, 2, 2, 2, 2};
    int part[6];
    bool allZero = true;
    for (int i = 0; i < 6; ++i) {
        if (!AllDigits(text, at[i], len[i]))
            return std::nullopt;
        part[i] = Number(text, at[i], len[i]);
        allZero = allZero && part[i] == 0;
    }
    if (allZero)
        return std::nullopt;
    const DateTime value(part[0], part[1], part[2], part[3], part[4], part[5]);
    if (!DateTime::IsValidCalendarDate(part[2], part[1], part[0]) || part[3] > 23 ||
        part[4] > 59 || part[5] > 59)
        return std::nullopt;
    return value;
}

} // namespace

QNImageComments::QNImageComments() : m_blocks(new Blocks) {}

QNImageComments::QNImageComments(const QNImageComments& other)
    : m_blocks(new Blocks(*other.m_blocks))
{
}

QNImageComments& QNImageComments::operator=(const QNImageComments& other)
{
    if (this != &other)
        *m_blocks = *other.m_blocks;
    return *this;
}

QNImageComments::~QNImageComments() = default;

namespace {

// An ISO media file (HEIF, AVIF): exiv2 may leave its XMP item to libheif.
bool IsIsoMedia(const std::string& path)
{
    char head[8] = {};
    std::ifstream in(path, std::ios::binary);
    return in.read(head, sizeof head) && std::string(head + 4, 4) == "ftyp";
}

// Where the bytes lie in the file, or -1 when they do not lie there whole.
std::int64_t OffsetInFile(const std::string& path, const std::string& bytes)
{
    if (bytes.empty())
        return -1;
    std::ifstream in(path, std::ios::binary);
    const std::size_t probe = std::min<std::size_t>(bytes.size(), 256);
    std::string window;
    std::int64_t windowAt = 0;
    std::vector<char> piece(1 << 20);
    while (in.read(piece.data(), std::streamsize(piece.size())) || in.gcount() > 0) {
        window.append(piece.data(), std::size_t(in.gcount()));
        for (std::size_t found = window.find(bytes.data(), 0, probe); found != std::string::npos;
             found = window.find(bytes.data(), found + 1, probe)) {
            std::ifstream check(path, std::ios::binary);
            std::string there(bytes.size(), '\0');
            check.seekg(windowAt + std::int64_t(found));
            if (check.read(&there[0], std::streamsize(there.size())) && there == bytes)
                return windowAt + std::int64_t(found);
        }
        // Keep what a match that starts here could still need.
        const std::size_t keep = std::min(window.size(), probe - 1);
        windowAt += std::int64_t(window.size() - keep);
        window.erase(0, window.size() - keep);
    }
    return -1;
}

// What reading the comments of a file holds: exiv2 keeps the inflated text, its decoded copy
// and, for a metadata packet, the XMP toolkit's tree of it and exiv2's list of its values
// (measured: a 100 MB packet of one long text took 900 MB; 30 MB of a document's ancestors, a
// million small items, 970 MB, some 500 bytes for each markup character). Counted once the
// parts of its XMP packets that nothing reads are blanked (BlankedFileIo): the library then
// holds them as blanks of text only. The library parses the file's own packets as it reads
// them: a packet too costly to parse is blanked whole. A packet the file holds compressed
// cannot be blanked: one whose parse would grow with the square of its properties leaves the
// metadata out (its items alone take time in proportion, which the text limit bounds).
struct CommentPlan {
    std::int64_t bytes = 0; // -1 when the text chunks or packets pass MaxTextBytes
    std::string leftOut;    // why the metadata is left out (empty when it is read)
    std::vector<BlankedFileIo::Blank> blanks;
    std::vector<std::string> notes;
    std::vector<XmpPacketFilter::Unread> unread;
};

CommentPlan CommentBytes(const std::string& path)
{
    CommentPlan plan;
    const std::int64_t most = ImagingLimits::MaxTextBytes;
    const PngTextChunks::Walk text = PngTextChunks::Chunks(path, most + 1);
    const std::int64_t packets = text.inflatedBytes > most ? 0 : MetadataPackets::Bytes(path, most + 1);
    if (text.inflatedBytes > most || packets > most) {
        plan.bytes = -1;
        return plan;
    }
    const std::int64_t markup = text.markup + (packets > 0 ? MetadataPackets::Markup(path) : 0);
    std::int64_t item = 0;
    std::vector<MetadataPackets::Packet> xmp = MetadataPackets::XmpPackets(path, most);
    if (IsIsoMedia(path)) {
        // libheif's copy of the XMP item (at most 16 MB) and its parse; exiv2 reads the item
        // from the file where it can, as the file's own packet.
        try {
            std::string packet = HeifFileReader::XmpPacket(PictureSource::File(path));
            item = XmpPacketFilter::HeldBytes(XmpPacketFilter::Read(packet)) + std::int64_t(packet.size());
            const std::int64_t at = OffsetInFile(path, packet);
            item += at < 0 ? 0 : std::int64_t(packet.size()) * 10 + MetadataPackets::MarkupIn(packet.data(), packet.size()) * 512;
            xmp.push_back({at, std::move(packet)});
        } catch (const QNImagingException&) {
        }
    }
    plan.bytes = (text.inflatedBytes + packets) * 10 + markup * 512 + item;
    for (MetadataPackets::Packet& packet : PngTextChunks::XmpPackets(path, most))
        xmp.push_back(std::move(packet));
    for (const MetadataPackets::Packet& packet : xmp) {
        if (packet.bytes.empty())
            continue;
        const bool inPlace = packet.offset >= 0;
        XmpPacketFilter::Scan scan = XmpPacketFilter::Read(packet.bytes, inPlace);
        if (!inPlace)
            scan.items = 0;
        const std::string refusal = XmpPacketFilter::Refusal(scan);
        if (!refusal.empty() && !inPlace) {
            plan.leftOut = "its metadata was left out: in its XMP " + refusal;
            plan.bytes = 0;
            return plan;
        }
        const std::int64_t size = std::int64_t(packet.bytes.size());
        const std::int64_t marks = MetadataPackets::MarkupIn(packet.bytes.data(), packet.bytes.size());
        if (refusal.empty()) {
            std::vector<XmpPacketFilter::Unread> unread = XmpPacketFilter::UnreadOf(packet.bytes, scan);
            plan.bytes += XmpPacketFilter::Bytes(unread) * UnreadCopies;
            plan.unread.insert(plan.unread.end(), std::make_move_iterator(unread.begin()),
                               std::make_move_iterator(unread.end()));
        }
        if (refusal.empty() && !scan.dropped.empty() && packet.trimmed) {
            // What is kept at the end, the blanks before it: the library skips those unparsed.
            std::string kept = XmpPacketFilter::Kept(packet.bytes, scan);
            const std::int64_t at = size - std::int64_t(kept.size());
            plan.blanks.push_back({packet.offset, size, std::move(kept), at});
            plan.bytes -= (size - scan.bytes) * 10 + std::max<std::int64_t>(marks - scan.markup, 0) * 512;
        } else if (refusal.empty()) {
            for (const auto& range : scan.dropped)
                plan.blanks.push_back(
                    {packet.offset + std::int64_t(range.first), std::int64_t(range.second - range.first), "", 0});
            plan.bytes -= (size - scan.bytes) * 8 + std::max<std::int64_t>(marks - scan.markup, 0) * 512;
        } else {
            const std::string empty = BlankedFileIo::EmptyPacket;
            const bool fits = size >= std::int64_t(empty.size());
            plan.blanks.push_back({packet.offset, size, fits ? empty : "",
                                   fits && packet.trimmed ? size - std::int64_t(empty.size()) : 0});
            plan.notes.push_back("its XMP was left out: " + refusal);
            plan.bytes -= size * (packet.trimmed ? 10 : 8) + marks * 512;
        }
    }
    // exiv2 stops at a JPEG segment whose length is below 2, where libjpeg steps over the
    // length alone: it reads that length as 2 (the same four bytes, an empty segment), and so
    // the metadata after it.
    for (const std::int64_t at : MetadataPackets::ShortJpegLengths(path))
        plan.blanks.push_back({at, 2, std::string("\0\2", 2), 0});
    plan.bytes = std::max<std::int64_t>(plan.bytes, 0);
    return plan;
}

} // namespace

std::int64_t QNImageComments::HeldBytes(const std::string& path)
{
    // Comments too large to read are left out: reading them holds nothing.
    const std::int64_t bytes = CommentBytes(path).bytes;
    return bytes < 0 || bytes > DecodeBudget::Instance().Limit() ? 0 : bytes;
}

std::int64_t QNImageComments::SidecarHeldBytes(const std::string& path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return 0;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > MaxPacketBytes)
        return 0;
    std::ifstream in(path, std::ios::binary);
    std::int64_t markup = 0;
    std::vector<char> piece(1 << 20);
    while (in.read(piece.data(), std::streamsize(piece.size())) || in.gcount() > 0)
        markup += MetadataPackets::MarkupIn(piece.data(), std::size_t(in.gcount()));
    const std::int64_t bytes = std::int64_t(size) * 11 + markup * 512;
    return bytes > DecodeBudget::Instance().Limit() ? 0 : bytes;
}

std::int64_t QNImageComments::HeldBytes() const
{
    return m_blocks->held;
}

void QNImageComments::ReadFromFile(const std::string& path)
{
    Clear();
    // The clock of the read (the caller's, when it reads the picture under one): past it the
    // comments are left out, for the picture to be read without them.
    const DecodeDeadline deadline(ImagingLimits::MaxDecodeSeconds);
    auto late = [&] {
        if (!DecodeDeadline::Passed())
            return false;
        LeaveOut("its metadata was left out: reading it took longer than " +
                 std::to_string(static_cast<long>(DecodeDeadline::Seconds())) + " seconds");
        return true;
    };
    // Comments too large to read are left out with a note; the picture is read without them.
    CommentPlan plan = CommentBytes(path);
    if (late())
        return;
    const std::int64_t bytes = plan.bytes;
    if (bytes < 0) {
        m_blocks->notes.push_back("its metadata was left out: its text chunks or packets hold more than " +
                                  std::to_string(ImagingLimits::MaxTextBytes >> 20) + " MB, too much to read");
        return;
    }
    if (!plan.leftOut.empty()) {
        m_blocks->notes.push_back(plan.leftOut);
        return;
    }
    if (bytes > DecodeBudget::Instance().Limit()) {
        m_blocks->notes.push_back("its metadata was left out: reading it would take " + std::to_string(bytes >> 20) +
                                  " MB, more than the decoding limit admits");
        return;
    }
    const DecodeCharge charge(bytes, "comments of " + path);
    m_blocks->notes = std::move(plan.notes);
    m_blocks->unread = std::move(plan.unread);
    std::vector<BlankedFileIo::Blank> blanks = std::move(plan.blanks);
    m_blocks->held = bytes;
    try {
        Exiv2::Image::AutoPtr image = ExivAccess::Open(path, std::move(blanks));
        ExivAccess::Guard("Cannot read the comments of " + path, [&] {
            const std::string own = ExivAccess::ReadMetadata(*image);
            // A TIFF's XMP also stands in its Exif, whole: held parsed (and what was cut, as it
            // stood), never written from there, it is not kept twice.
            Exiv2::ExifData& exif = image->exifData();
            const auto container = exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
            if (container != exif.end())
                exif.erase(container);
            m_blocks->exif = std::move(exif);
            m_blocks->iptc = std::move(image->iptcData());
            m_blocks->xmp = std::move(image->xmpData());
            m_blocks->xmpDamaged = IsDamagedXmp(own, m_blocks->xmp);
            m_blocks->xmpNamespaces = IptcXmpReader::XmpNamespaces(own);
            if (!HasOwnXmp(m_blocks->xmp) && image->imageType() == Exiv2::ImageType::bmff) {
                // exiv2 0.27 sees no XMP in many HEIC and HEIF files: libheif's item.
                std::string packet;
                try {
                    packet = HeifFileReader::XmpPacket(PictureSource::File(path));
                } catch (const QNImagingException&) {
                }
                Exiv2::XmpData decoded;
                const XmpPacketFilter::Scan scan = XmpPacketFilter::Read(packet);
                const std::string refusal = XmpPacketFilter::Refusal(scan);
                if (!refusal.empty()) {
                    m_blocks->notes.push_back("its XMP was left out: " + refusal);
                } else if (!packet.empty()) {
                    std::vector<XmpPacketFilter::Unread> unread = XmpPacketFilter::UnreadOf(packet, scan);
                    packet = XmpPacketFilter::Kept(packet, scan);
                    const int failed = ExivAccess::Decode(decoded, packet);
                    if (failed != 0) {
                        m_blocks->xmpDamaged = true;
                    } else if (!decoded.empty()) {
                        // This packet is the file's one XMP: what it left out replaces what was found of it.
                        m_blocks->unread = std::move(unread);
                        m_blocks->xmp = decoded;
                        m_blocks->xmpNamespaces = IptcXmpReader::XmpNamespaces(packet);
                    }
                }
            }
            const bool bmff = image->imageType() == Exiv2::ImageType::bmff;
            if (bmff && (m_blocks->exif.empty() || CameraExifBlock::HasMakerNotes(m_blocks->exif))) {
                // The camera's block that maker notes go out in: a JPEG XL's Exif box, else
                // libheif's copy of a HEIF's Exif item (exiv2 0.27 misses that of many HEIC
                // and AVIF files).
                std::string block = CameraExifBlock::FromJxl(path);
                try {
                    if (block.empty())
                        block = HeifFileReader::ExifBlock(PictureSource::File(path));
                } catch (const QNImagingException&) {
                }
                if (!block.empty()) {
                    if (m_blocks->exif.empty())
                        Exiv2::ExifParser::decode(m_blocks->exif, reinterpret_cast<const Exiv2::byte*>(block.data()),
                                                  static_cast<std::uint32_t>(block.size()));
                    m_blocks->exifBlock = block;
                }
            }
            if (image->imageType() == Exiv2::ImageType::png)
                m_blocks->exifBlock = CameraExifBlock::FromPng(path);
            if (image->imageType() == Exiv2::ImageType::webp)
                m_blocks->exifBlock = CameraExifBlock::FromWebp(path);
            if (image->imageType() == Exiv2::ImageType::jpeg) {
                m_blocks->jpegComment = image->comment();
                std::vector<std::string> segments = JpegSegmentList::Read(path);
                // Mostly a document's ancestors and history, which nothing here reads.
                const ExtendedXmp::Merged extended = ExtendedXmp::Into(segments, m_blocks->xmp, true);
                if (!extended.refusal.empty())
                    m_blocks->notes.push_back("its extended XMP was left out: " + extended.refusal);
                else if (extended.damaged)
                    m_blocks->notes.push_back("its extended XMP is incomplete or not well-formed and was left out");
                m_blocks->xmpNamespaces.insert(m_blocks->xmpNamespaces.end(), extended.namespaces.begin(),
                                               extended.namespaces.end());
                // What the main packet left out of a property stays its own, as its values do.
                for (const XmpPacketFilter::Unread& unread : extended.unread)
                    XmpPacketFilter::AddUnread(m_blocks->unread, unread);
                for (std::string& segment : segments)
                    if (m_blocks->exifBlock.empty() && !CameraExifBlock::OfJpegSegment(segment).empty())
                        m_blocks->exifBlock = CameraExifBlock::OfJpegSegment(segment);
                    else if (IsCiffSegment(segment))
                        m_blocks->jpegSegments.push_back(std::move(segment));
                    else if (IsPhotoshopSegment(segment))
                        m_blocks->photoshopResources += segment.substr(4 + sizeof PhotoshopSignature);
            } else {
                m_blocks->photoshopResources = BytesOf(m_blocks->exif, "Exif.Image.ImageResources");
                // The tag is of 32-bit numbers: their bytes in the file's order are the block.
                m_blocks->iimBlock = BytesOf(m_blocks->exif, "Exif.Image.IPTCNAA", image->byteOrder());
            }
            const std::string iim = IptcXmpReader::IimOf(m_blocks->photoshopResources);
            SalvageIim(iim.empty() ? m_blocks->iimBlock : iim, m_blocks->iptc, m_blocks->notes);
            return 0;
        });
    } catch (const QNImagingException& e) {
        // A file whose comments cannot be read is treated as having none.
        QN::DebugOutput(e.GetMessage());
        Clear();
    }
    late();
}

bool QNImageComments::IsEmpty() const
{
    return m_blocks->exif.empty() && m_blocks->iptc.empty() && m_blocks->xmp.empty() && m_blocks->unread.empty() &&
           (!m_blocks->jpegComment || m_blocks->jpegComment->empty()) && m_blocks->jpegSegments.empty();
}

void QNImageComments::Clear()
{
    m_blocks->DropAllButCamera();
    m_blocks->exif.clear();
    m_blocks->jpegSegments.clear();
    m_blocks->exifBlock.clear();
    m_blocks->makerNotesLeftOut = false;
    m_blocks->held = 0;
}

void QNImageComments::LeaveOut(const std::string& reason)
{
    Clear();
    m_blocks->notes.push_back(reason);
}

bool QNImageComments::ReadSidecar(const std::string& path, const std::string& picture, SidecarNaming naming)
{
    // A sidecar left out is told, whatever the picture holds itself.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    const std::string name = std::filesystem::path(path).filename().string();
    auto note = [&](const std::string& text) { m_blocks->notes.push_back(text); };
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        note("its sidecar " + name + " could not be read (" + ec.message() + ")");
        return false;
    }
    if (size > MaxPacketBytes) {
        note("its sidecar " + name + " is larger than " + std::to_string(MaxPacketBytes / (1024 * 1024)) +
             " MB and was left out");
        return false;
    }
    // Its text and its parse, until the values are taken (an import's charge covers them
    // for as long as it holds the picture's comments).
    if (size == 0)
        return false;
    const std::int64_t cost = SidecarHeldBytes(path);
    if (cost == 0) {
        note("its sidecar " + name + " was left out: reading it would take more than the decoding limit admits");
        return false;
    }
    const DecodeCharge charge(cost, "sidecar " + path);
    std::string packet;
    {
        std::ifstream in(path, std::ios::binary);
        packet.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            note("its sidecar " + name + " could not be read");
            return false;
        }
    }
    const XmpPacketFilter::Scan scan = XmpPacketFilter::Read(packet);
    const std::string refusal = XmpPacketFilter::Refusal(scan);
    if (!refusal.empty()) {
        note("its sidecar " + name + " was left out: " + refusal);
        return false;
    }
    std::vector<XmpPacketFilter::Unread> unread = XmpPacketFilter::UnreadOf(packet, scan);
    packet = XmpPacketFilter::Kept(packet, scan);
    Exiv2::XmpData decoded;
    int failed = 0;
    try {
        failed = ExivAccess::Guard("Cannot read the sidecar " + path, [&] {
            const int rc = ExivAccess::Decode(decoded, packet);
            return rc;
        });
    } catch (const QNImagingException& e) {
        // A stop or the clock that ended the wait for the toolkit: the packet was not parsed.
        if (e.GetCode() == QNImagingException::Cancelled || e.GetCode() == QNImagingException::PictureTooLarge) {
            note("its sidecar " + name + " was left out: " + e.GetMessage());
            return false;
        }
        failed = 1;
    }
    if (failed != 0) {
        note("its sidecar " + name + " is not well-formed XMP and was left out");
        return false;
    }
    if (decoded.empty())
        return false;
    const std::optional<std::string> describes = DescribedName(decoded, path);
    const bool written = describes.has_value();
    // The program's sidecar of another file of the same base name is that file's alone.
    if (written && !Serves(path, *describes, picture, naming)) {
        note("its sidecar " + name + " describes another file (" + *describes + ") and was left out");
        return false;
    }
    // A picture whose own XMP describes it takes only a sidecar the program wrote: that one
    // holds the catalogue's values, which a copy it could not write into kept old ones beside.
    if (!written && XmpDescribes(m_blocks->xmp)) {
        note("its sidecar " + name + ", which another program wrote, was left out: the file's own XMP describes it");
        return false;
    }
    if (written) {
        // The file's own descriptions are the old ones: its Exif texts and IIM go too. Its
        // history and ancestors are no descriptions: they stay, unless the sidecar has its own.
        std::vector<std::string> notes = std::move(m_blocks->notes);
        std::vector<XmpPacketFilter::Unread> own = std::move(m_blocks->unread);
        DropDescriptions();
        m_blocks->notes = std::move(notes);
        for (XmpPacketFilter::Unread& property : own)
            XmpPacketFilter::AddUnread(unread, std::move(property));
    } else {
        note("its descriptions were read from its sidecar " + name + ", which another program wrote");
    }
    m_blocks->held += XmpPacketFilter::Bytes(unread);
    m_blocks->unread = std::move(unread);
    m_blocks->xmp = decoded;
    m_blocks->xmpNamespaces = IptcXmpReader::XmpNamespaces(packet);
    m_blocks->held += XmpPacketFilter::HeldBytes(scan);
    return true;
}

bool QNImageComments::Serves(const std::string& sidecar, const std::string& describes, const std::string& picture,
                             SidecarNaming naming)
{
    if (naming == SidecarNaming::WholeName || describes == picture)
        return true;
    // A base-name sidecar whose picture is not beside it any more (renamed with it, as photo
    // managers do) serves the picture of its base name that has the described file's extension.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path described = fs::path(sidecar).parent_path() / fs::path(describes).filename();
    if (describes.empty() || fs::exists(described, ec))
        return false;
    auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string extension = lower(fs::path(describes).extension().string());
    return !extension.empty() && extension == lower(fs::path(picture).extension().string());
}

bool QNImageComments::IsProgramSidecarOf(const std::string& path, const std::string& picture, SidecarNaming naming)
{
    const std::string describes = SidecarDescribes(path);
    return !describes.empty() && Serves(path, describes, picture, naming);
}

std::string QNImageComments::SidecarDescribes(const std::string& path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > MaxPacketBytes)
        return std::string();
    std::ifstream in(path, std::ios::binary);
    const std::string packet{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::string();
    try {
        Exiv2::XmpData decoded;
        if (ExivAccess::Guard("Cannot read the sidecar " + path, [&] {
                const int rc = ExivAccess::Decode(decoded, packet);
                return rc;
            }) != 0)
            return std::string();
        return DescribedName(decoded, path).value_or(std::string());
    } catch (const QNImagingException& e) {
        QN::DebugOutput(e.GetMessage());
        return std::string();
    }
}

std::string QNImageComments::ExifKeyOf(int commentId)
{
    for (const CommentKey& k : kCommentKeys)
        if (k.id == commentId)
            return k.key;
    return std::string();
}

std::vector<std::pair<int, std::string>> QNImageComments::Entries() const
{
    std::vector<std::pair<int, std::string>> entries;
    return ExivAccess::Guard("Cannot read comments", [&] {
        for (const CommentKey& k : kCommentKeys) {
            const auto it = m_blocks->exif.findKey(Exiv2::ExifKey(k.key));
            if (it == m_blocks->exif.end() || it->size() == 0)
                continue;
            std::string text;
            if (it->typeId() == Exiv2::asciiString) {
                text = it->toString();
                const auto zero = text.find('\0');
                if (zero != std::string::npos)
                    text.erase(zero);
            } else {
                text = it->toString();
            }
            entries.emplace_back(k.id, text);
        }
        return entries;
    });
}

FileCommentValues QNImageComments::GetValues() const
{
    return ExivAccess::Guard("Cannot read comments", [&] {
        const Exiv2::ExifData& exif = m_blocks->exif;
        FileCommentValues v;
        v.camera = TextOf(exif, "Exif.Image.Model");
        v.program = TextOf(exif, "Exif.Image.Software");
        if (const auto date = TextOf(exif, "Exif.Photo.DateTimeOriginal"))
            v.creation = CreationOf(*date);
        if (const auto light = IntegerOf(exif, "Exif.Photo.LightSource"))
            v.lightSource = static_cast<std::int16_t>(*light);
        v.colorSpace = IntegerOf(exif, "Exif.Photo.ColorSpace");

        if (auto altitude = RationalsOf(exif, "Exif.GPSInfo.GPSAltitude", 1)) {
            const auto below = IntegerOf(exif, "Exif.GPSInfo.GPSAltitudeRef");
            if (below && static_cast<std::int8_t>(*below) == 1)
                *altitude = -*altitude;
            v.altitude = altitude;
        }
        const auto latRef = TextOf(exif, "Exif.GPSInfo.GPSLatitudeRef");
        auto latitude = RationalsOf(exif, "Exif.GPSInfo.GPSLatitude", 3);
        if (latRef && latitude) {
            if ((*latRef)[0] == 'S')
                *latitude = -*latitude;
            v.latitude = latitude;
        }
        // The catalogue stores east longitudes negative and west positive.
        const auto lonRef = TextOf(exif, "Exif.GPSInfo.GPSLongitudeRef");
        auto longitude = RationalsOf(exif, "Exif.GPSInfo.GPSLongitude", 3);
        if (lonRef && longitude) {
            if ((*lonRef)[0] == 'E')
                *longitude = -*longitude;
            v.longitude = longitude;
        }
        v.direction = RationalsOf(exif, "Exif.GPSInfo.GPSImgDirection", 1);
        if (const auto source = IntegerOf(exif, "Exif.Photo.FileSource"))
            v.fileSource = static_cast<int>(*source & 0xFF);
        return v;
    });
}

DescriptiveMetadata QNImageComments::GetDescriptive() const
{
    return ExivAccess::Guard("Cannot read the descriptions", [&] {
        DescriptiveMetadata values =
            IptcXmpReader::Read(m_blocks->exif, m_blocks->iptc, m_blocks->xmp, m_blocks->Extras());
        values.notes.insert(values.notes.begin(), m_blocks->notes.begin(), m_blocks->notes.end());
        return values;
    });
}

void QNImageComments::SetExifValue(const std::string& key, const std::string& value)
{
    ExivAccess::Guard("Cannot set comment " + key, [&] {
        if (key.rfind("Iptc.", 0) == 0) {
            m_blocks->iptc[key] = value;
        } else if (key.rfind("Xmp.", 0) == 0) {
            m_blocks->xmp[key] = value;
        } else {
            const Exiv2::ExifKey exifKey(key);
            Exiv2::Value::AutoPtr v = Exiv2::Value::create(exifKey.defaultTypeId());
            if (v->read(value) != 0)
                throw Exiv2::Error(Exiv2::kerInvalidDataset, key);
            m_blocks->exif[key].setValue(v.get());
        }
        return 0;
    });
}

std::string QNImageComments::GetValueText(const std::string& key) const
{
    return ExivAccess::Guard("Cannot read comment " + key, [&]() -> std::string {
        if (key.rfind("Iptc.", 0) == 0) {
            const auto it = m_blocks->iptc.findKey(Exiv2::IptcKey(key));
            return it == m_blocks->iptc.end() ? std::string() : it->toString();
        }
        if (key.rfind("Xmp.", 0) == 0) {
            const auto it = m_blocks->xmp.findKey(Exiv2::XmpKey(key));
            return it == m_blocks->xmp.end() ? std::string() : it->toString();
        }
        const auto it = m_blocks->exif.findKey(Exiv2::ExifKey(key));
        return it == m_blocks->exif.end() ? std::string() : it->toString();
    });
}
