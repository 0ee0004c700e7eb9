#include "formats/HeifFileReader.h"

#include "formats/HeifMetadataLinks.h"
#include "formats/HeifStructure.h"

#include "picture/SmoothScaling.h"
#include "picture/DecodeDeadline.h"
#include "picture/ImagingLimits.h"
#include "picture/QNImagingException.h"

#include <QColorSpace>

#include <libheif/heif.h>

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& what, const PictureSource& source)
{
    QN_THROW_IMAGING(QNImagingException::LoadFailed, "HEIF picture " + what + ": " + source.Name());
}

void Check(const heif_error& error, const std::string& what, const PictureSource& source)
{
    if (error.code != heif_error_Ok)
        Fail(what + " (" + std::string(error.message ? error.message : "") + ")", source);
}

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

// libheif decodes a grid's tiles on this many threads (what the structure check charges).
constexpr int DecodingThreads = 4;

// An opened file: the bytes (libheif reads from them without a copy), their item structure
// and the primary image.
struct Opened {
    QByteArray bytes;
    HeifStructure structure;
    // What the decoder holds for the primary's coded images at once beyond the picture.
    std::int64_t decoderBytes = 0;
    Context context;
    Handle primary;
};

Opened Open(const PictureSource& source)
{
    Opened o;
    o.bytes = source.ReadAll();
    // Counts and coded sizes are checked before libheif reads anything: its parse has no time
    // bound and its decoder allocates what the coded data says, whatever the file declares.
    o.structure = HeifStructure::Parse(o.bytes, source.Name());
    o.decoderBytes = o.structure.CheckDecode(o.structure.Primary(), source.Name());
    // libheif's own limits (1.15 has these two): images wider or higher than this are refused
    // before they are allocated, and a grid's tiles are decoded on a known number of threads.
    auto read = [&] {
        o.context.reset(heif_context_alloc());
        if (!o.context)
            Fail("cannot be read by this libheif", source);
        heif_context_set_maximum_image_size_limit(
            o.context.get(), static_cast<int>(std::sqrt(static_cast<double>(ImagingLimits::MaxPixels))));
        heif_context_set_max_decoding_threads(o.context.get(), DecodingThreads);
        return heif_context_read_from_memory_without_copy(o.context.get(), o.bytes.constData(),
                                                          static_cast<std::size_t>(o.bytes.size()), nullptr);
    };
    heif_error error = read();
    if (error.code != heif_error_Ok && error.message &&
        std::string(error.message).find("Metadata not correctly assigned") != std::string::npos) {
        // A metadata item that describes several images (the newest phones' Exif): libheif
        // reads a copy in which it describes one.
        QByteArray repaired = HeifMetadataLinks::SingleLinked(o.bytes, o.structure.Primary());
        if (!repaired.isEmpty()) {
            o.context.reset(); // it reads the old bytes in place
            o.bytes = std::move(repaired);
            error = read();
        }
    }
    Check(error, "cannot be read", source);
    // The parse is bounded by the counts above; a decode still waiting is given up here.
    DecodeDeadline::Check(source.Name());
    heif_image_handle* handle = nullptr;
    Check(heif_context_get_primary_image_handle(o.context.get(), &handle), "has no primary image", source);
    o.primary.reset(handle);
    return o;
}

ImageFileInfo InfoOf(const Opened& o, heif_image_handle* handle)
{
    ImageFileInfo info;
    info.format = HeifFileReader::IsAvif(o.bytes) ? "avif" : "heif";
    info.decoderBytes = o.decoderBytes;
    info.width = heif_image_handle_get_width(handle);
    info.height = heif_image_handle_get_height(handle);
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(handle) > 8;
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    info.bitsPerPixel = (alpha ? 4 : 3) * (deep ? 16 : 8);
    return info;
}

// The smallest thumbnail at least as large as the size asked for, or none. A thumbnail larger
// than the primary image, or whose coded data does not fit its declared size, is never taken:
// the decode is charged for the primary.
Handle ThumbnailFor(const Opened& o, heif_image_handle* primary, const QSize& size, const std::string& name,
                    heif_item_id& chosen)
{
    const int count = heif_image_handle_get_number_of_thumbnails(primary);
    if (count <= 0 || count > 16)
        return Handle();
    heif_item_id ids[16];
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids, count);
    Handle best;
    for (int i = 0; i < count; ++i) {
        heif_image_handle* t = nullptr;
        if (heif_image_handle_get_thumbnail(primary, ids[i], &t).code != heif_error_Ok || !t)
            continue;
        Handle thumbnail(t);
        const int w = heif_image_handle_get_width(t);
        const int h = heif_image_handle_get_height(t);
        if (w < size.width() || h < size.height())
            continue;
        if (std::int64_t(w) * h > std::int64_t(heif_image_handle_get_width(primary)) * heif_image_handle_get_height(primary))
            continue;
        try {
            if (o.structure.CheckDecode(ids[i], name) > o.decoderBytes)
                continue;
        } catch (const QNImagingException&) {
            continue;
        }
        if (!best || std::int64_t(w) * h <
                         std::int64_t(heif_image_handle_get_width(best.get())) * heif_image_handle_get_height(best.get())) {
            best = std::move(thumbnail);
            chosen = ids[i];
        }
    }
    return best;
}

// Samples of 9 to 16 bits stretched to the full 16 bits Qt's 64-bit formats hold.
void StretchSamples(QImage& image, int bits)
{
    if (bits >= 16 || bits <= 8)
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto* p = reinterpret_cast<std::uint16_t*>(image.scanLine(y));
        for (int x = 0; x < image.width() * 4; ++x) {
            const std::uint32_t v = std::min<std::uint32_t>(p[x], (1u << bits) - 1);
            p[x] = static_cast<std::uint16_t>((v << (16 - bits)) | (v >> (2 * bits - 16)));
        }
    }
}

// The brands of the file type box: the major one first, then the compatible ones.
std::vector<QByteArray> Brands(const QByteArray& head)
{
    std::vector<QByteArray> brands;
    if (head.size() < 16 || head.mid(4, 4) != "ftyp")
        return brands;
    const qsizetype size = std::min<qsizetype>(head.size(), (qsizetype(std::uint8_t(head[0])) << 24 | qsizetype(std::uint8_t(head[1])) << 16 |
                                                             qsizetype(std::uint8_t(head[2])) << 8 | std::uint8_t(head[3])));
    brands.push_back(head.mid(8, 4));
    for (qsizetype at = 16; at + 4 <= size; at += 4)
        brands.push_back(head.mid(at, 4));
    return brands;
}

bool HasBrand(const std::vector<QByteArray>& brands, const char* brand)
{
    return std::find(brands.begin(), brands.end(), QByteArray(brand)) != brands.end();
}

// The rotation and mirror of an image of more than 8 bits a sample that has a mirror, in the
// order it lists them, to be applied after a decode without transformations; none when it has
// no mirror (libheif turns it) or has a crop as well (which libheif's own path handles).
std::vector<const HeifStructure::Property*> DeepTransforms(const HeifStructure& structure, heif_item_id id)
{
    std::vector<const HeifStructure::Property*> transforms;
    const HeifStructure::Item* item = structure.Find(id);
    if (!item)
        return transforms;
    bool mirror = false;
    for (const HeifStructure::Property* p : structure.PropertiesOf(*item)) {
        if (p->type == "clap")
            return {};
        if ((p->type == "irot" || p->type == "imir") && !p->payload.isEmpty()) {
            mirror = mirror || p->type == "imir";
            transforms.push_back(p);
        }
    }
    return mirror ? transforms : std::vector<const HeifStructure::Property*>();
}

} // namespace

bool HeifFileReader::HasSignature(const QByteArray& head)
{
    if (head.size() < 12 || head.mid(4, 4) != "ftyp" || head.mid(8, 4) == "crx ")
        return false;
    if (heif_check_filetype(reinterpret_cast<const std::uint8_t*>(head.constData()),
                            static_cast<int>(std::min<qsizetype>(head.size(), 64))) == heif_filetype_yes_supported)
        return true;
    // An AVIF sequence that carries a still primary image as well (its compatible brands say
    // so) is read as that picture.
    const std::vector<QByteArray> brands = Brands(head);
    return !brands.empty() && brands.front() == "avis" && (HasBrand(brands, "avif") || HasBrand(brands, "mif1"));
}

bool HeifFileReader::IsAvif(const QByteArray& head)
{
    const std::vector<QByteArray> brands = Brands(head);
    if (!brands.empty() && (brands.front() == "avif" || brands.front() == "avis"))
        return true;
    const char* mime = heif_get_file_mime_type(reinterpret_cast<const std::uint8_t*>(head.constData()),
                                               static_cast<int>(std::min<qsizetype>(head.size(), 64)));
    return mime && std::string(mime).rfind("image/avif", 0) == 0;
}

ImageFileInfo HeifFileReader::ReadInfo(const PictureSource& source)
{
    const Opened o = Open(source);
    const ImageFileInfo info = InfoOf(o, o.primary.get());
    // libheif gives 0 for an image without a size property.
    if (info.width <= 0 || info.height <= 0)
        Fail("gives no picture size", source);
    return info;
}

namespace {

// The colour space the picture's colour property gives: its ICC profile, else its nclx
// primaries and transfer; invalid when it has none, or one Qt cannot use (the pixels are then
// taken as sRGB).
QColorSpace ColourSpaceOf(const heif_image_handle* handle)
{
    constexpr std::size_t MaxProfileBytes = 4u * 1024 * 1024;
    const std::size_t bytes = heif_image_handle_get_raw_color_profile_size(handle);
    if (bytes > 0 && bytes <= MaxProfileBytes) {
        QByteArray icc(static_cast<int>(bytes), '\0');
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok) {
            const QColorSpace space = QColorSpace::fromIccProfile(icc);
            if (space.isValid())
                return space;
        }
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx)
        return QColorSpace();
    std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> owned(nclx, heif_nclx_color_profile_free);
    QColorSpace::TransferFunction transfer;
    switch (nclx->transfer_characteristics) {
    case heif_transfer_characteristic_IEC_61966_2_1: // sRGB
    case heif_transfer_characteristic_ITU_R_BT_709_5: // and the video curves close to it
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit:
        transfer = QColorSpace::TransferFunction::SRgb;
        break;
    case heif_transfer_characteristic_linear:
        transfer = QColorSpace::TransferFunction::Linear;
        break;
    default: // unspecified, or a curve Qt has none of (PQ, HLG)
        return QColorSpace();
    }
    if (nclx->color_primaries == heif_color_primaries_unspecified)
        return QColorSpace();
    const QColorSpace space(QPointF(nclx->color_primary_white_x, nclx->color_primary_white_y),
                            QPointF(nclx->color_primary_red_x, nclx->color_primary_red_y),
                            QPointF(nclx->color_primary_green_x, nclx->color_primary_green_y),
                            QPointF(nclx->color_primary_blue_x, nclx->color_primary_blue_y), transfer);
    return space;
}

} // namespace

QImage HeifFileReader::Decode(const PictureSource& source, const ImageFileInfo& info, const QSize& rawSize)
{
    const Opened o = Open(source);
    const ImageFileInfo now = InfoOf(o, o.primary.get());
    ImagingLimits::CheckHeaderSize(now.width, now.height, source.Name());
    if (now.width != info.width || now.height != info.height)
        Fail("changed while it was read", source);
    heif_item_id id = 0;
    Handle thumbnail = rawSize.isValid() ? ThumbnailFor(o, o.primary.get(), rawSize, source.Name(), id) : Handle();
    heif_image_handle* handle = thumbnail ? thumbnail.get() : o.primary.get();
    if (!thumbnail && heif_context_get_primary_image_ID(o.context.get(), &id).code != heif_error_Ok)
        id = 0;
    const int width = heif_image_handle_get_width(handle);
    const int height = heif_image_handle_get_height(handle);
    ImagingLimits::CheckHeaderSize(width, height, source.Name());

    const int bits = heif_image_handle_get_luma_bits_per_pixel(handle);
    const bool deep = bits > 8;
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const bool premultiplied = alpha && heif_image_handle_is_premultiplied_alpha(handle) != 0;
    // libheif 1.15 has no way to stop a decode under way: the time of one is bounded by the
    // size limit above (and libheif's own), not by a clock.
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    // libheif 1.15 mirrors 8-bit pictures only: a deeper one with a mirror is decoded as stored
    // and turned here (DeepTransforms).
    const std::vector<const HeifStructure::Property*> transforms =
        deep ? DeepTransforms(o.structure, id) : std::vector<const HeifStructure::Property*>();
    bool transposed = false;
    if (!transforms.empty()) {
        options->ignore_transformations = 1;
        for (const HeifStructure::Property* t : transforms)
            if (t->type == "irot" && (t->payload[0] & 1))
                transposed = !transposed;
    }
    heif_image* decoded = nullptr;
    Check(heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                            deep ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RGBA, options.get()),
          "could not be decoded", source);
    std::unique_ptr<heif_image, ImageDeleter> image(decoded);
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(decoded, heif_channel_interleaved);
    const int h = heif_image_get_height(decoded, heif_channel_interleaved);
    if (!plane || w != (transposed ? height : width) || h != (transposed ? width : height) || stride < w * (deep ? 8 : 4))
        Fail("was decoded to an unexpected layout", source);
    QImage::Format format;
    if (deep)
        format = !alpha ? QImage::Format_RGBX64 : premultiplied ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA64;
    else
        format = !alpha ? QImage::Format_RGBX8888
                        : premultiplied ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGBA8888;
    QImage out(w, h, format);
    if (out.isNull())
        QN_THROW_IMAGING(QNImagingException::PictureTooLarge, "No memory for the HEIF picture: " + source.Name());
    const std::size_t rowBytes = std::size_t(w) * (deep ? 8 : 4);
    for (int y = 0; y < h; ++y)
        std::copy_n(plane + std::size_t(y) * stride, rowBytes, out.scanLine(y));
    image.reset();
    const QColorSpace space = ColourSpaceOf(o.primary.get());
    if (space.isValid())
        out.setColorSpace(space);
    if (deep) {
        StretchSamples(out, bits);
        if (!alpha) // the alpha samples of the X formats must be opaque
            for (int y = 0; y < h; ++y) {
                auto* p = reinterpret_cast<std::uint16_t*>(out.scanLine(y));
                for (int x = 0; x < w; ++x)
                    p[4 * x + 3] = 0xFFFF;
            }
    }
    for (const HeifStructure::Property* t : transforms) {
        if (t->type == "irot") // anticlockwise, in quarter turns
            out = out.transformed(QTransform().rotate(-90.0 * (t->payload[0] & 3)));
        else // the axis: 0 flips top and bottom, 1 left and right
            out = (t->payload[0] & 1) ? out.mirrored(true, false) : out.mirrored(false, true);
    }
    if (rawSize.isValid() && out.size() != rawSize)
        return SmoothScaling::Scaled(out, rawSize);
    return out;
}

std::int64_t HeifFileReader::DecodeBytes(const ImageFileInfo& info, const QSize& scaledTo)
{
    const std::int64_t pixels = std::int64_t(std::max(info.width, 1)) * std::max(info.height, 1);
    const bool deep = info.bitsPerPixel > 32;
    const bool scaled = scaledTo.isValid() && !scaledTo.isEmpty();
    const std::int64_t target = scaled ? std::int64_t(scaledTo.width()) * scaledTo.height() * 8 : 0;
    // YCbCr 4:2:0 (up to 4:4:4) with alpha: four planes at most; RGBA from libheif and ours.
    const std::int64_t planes = pixels * (deep ? 8 : 4);
    const std::int64_t rgba = pixels * (deep ? 8 : 4);
    // The file itself is held as well (compressed: well under the pixels' size), and the
    // planes of the tiles decoded at once.
    return pixels + planes + 2 * rgba + target + std::max<std::int64_t>(info.decoderBytes, 0);
}

std::string HeifFileReader::ExifBlock(const PictureSource& source)
{
    const Opened o = Open(source);
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(o.primary.get(), "Exif", &id, 1) != 1)
        return std::string();
    const std::size_t size = heif_image_handle_get_metadata_size(o.primary.get(), id);
    if (size <= 4 || size > 16 * 1024 * 1024)
        return std::string();
    std::string block(size, '\0');
    if (heif_image_handle_get_metadata(o.primary.get(), id, block.data()).code != heif_error_Ok)
        return std::string();
    // The block starts with the offset of the TIFF header behind these four bytes.
    const std::uint32_t offset = (std::uint32_t(std::uint8_t(block[0])) << 24) | (std::uint32_t(std::uint8_t(block[1])) << 16) |
                                 (std::uint32_t(std::uint8_t(block[2])) << 8) | std::uint8_t(block[3]);
    if (offset > size - 4)
        return std::string();
    return block.substr(4 + offset);
}

std::string HeifFileReader::XmpPacket(const PictureSource& source)
{
    const Opened o = Open(source);
    const int count = heif_image_handle_get_number_of_metadata_blocks(o.primary.get(), "mime");
    if (count <= 0)
        return std::string();
    std::vector<heif_item_id> ids(static_cast<std::size_t>(std::min(count, 16)));
    const int listed = heif_image_handle_get_list_of_metadata_block_IDs(o.primary.get(), "mime", ids.data(),
                                                                         static_cast<int>(ids.size()));
    for (int i = 0; i < listed; ++i) {
        const char* type = heif_image_handle_get_metadata_content_type(o.primary.get(), ids[i]);
        if (!type || std::string(type) != "application/rdf+xml")
            continue;
        const std::size_t size = heif_image_handle_get_metadata_size(o.primary.get(), ids[i]);
        if (size == 0 || size > 16 * 1024 * 1024)
            return std::string();
        std::string packet(size, '\0');
        if (heif_image_handle_get_metadata(o.primary.get(), ids[i], packet.data()).code != heif_error_Ok)
            return std::string();
        return packet;
    }
    return std::string();
}
