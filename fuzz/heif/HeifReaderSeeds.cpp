// Seeds of the heif target: HEIC pictures by heif-enc and AVIF pictures by avifenc, and files
// put together around their coded images: a grid whose tiles share one tile's data, coded data
// larger than declared (the primary, an alpha plane, a grid's canvas), thumbnails.

#include "../LibraryReaderSeeds.h"

#include "../tests/imaging/HeifTestFiles.h"

namespace {

// Writes pictures straight from two encoders, then builds further containers by hand around one
// small coded tile. main calls EncodeSeeds for both formats before Assembled, which encodes a
// single tile through a scratch file and reuses it in every container it writes. If that encode
// fails, the reason is printed and the format gets no assembled files, while main carries on.
void Assembled(const QNFuzz::fs::path& out, const char* program, const char* extension, const char* brand)
{
    using namespace QNHeifTestFiles;
    Coded tile;
    std::string why;
    const std::string scratch = (out / (std::string("scratch.") + extension)).string();
    if (!Encode(QNFuzz::SeedPattern(16, 12, false), program, scratch, tile, why)) {
        std::fprintf(stderr, "seeds: %s\n", why.c_str());
        return;
    }
    QFile::remove(QString::fromStdString(scratch));
    const int w0 = tile.width;
    const int h0 = tile.height;
    auto write = [&](const char* name, const Writer& w) {
        const QByteArray bytes = w.Write(brand);
        QNFuzz::WriteBytes(out / (std::string(name) + "." + extension), bytes.toStdString());
    };
    {
        Writer w;
        std::vector<std::uint32_t> tiles;
        // Nine items share one copy of the coded data: the first passes 0 and stores it, the other
        // eight pass 1 to refer to it.
        for (int i = 0; i < 9; ++i)
            tiles.push_back(w.AddCoded(tile, w0, h0, {}, i == 0 ? 0 : 1));
        w.SetPrimary(w.AddGrid(3, 3, 3 * w0, 3 * h0, tiles));
        write("grid", w);
    }
    {
        Writer w;
        std::vector<std::uint32_t> tiles;
        for (int i = 0; i < 4; ++i)
            tiles.push_back(w.AddCoded(tile, w0, h0, {}, i == 0 ? 0 : 1));
        // The canvas is 40000 by 40000, but the size declared for it is only two tiles each way,
        // 32 by 24 if a tile is coded as 16 by 12.
        w.SetPrimary(w.AddGrid(2, 2, 40000, 40000, tiles, 2 * w0, 2 * h0));
        write("canvas", w);
    }
    {
        Writer w;
        const std::uint32_t primary = w.AddCoded(tile, w0, h0);
        const std::uint32_t alpha = w.AddCoded(tile, w0, h0, {AlphaAuxC()});
        w.Refer("auxl", alpha, {primary});
        const std::uint32_t thumbnail = w.AddCoded(tile, w0, h0, {}, 1);
        w.Refer("thmb", thumbnail, {primary});
        write("alpha-thumbnail", w);
    }
    Coded bomb = tile;
    // Only AV1 data can be widened, so the HEIC run stops here. The change is made on a copy
    // because the intact tile is still needed as a primary below.
    if (tile.type == "av01" && WidenAv1(bomb.data, 16000, 16000)) {
        Writer w;
        w.AddCoded(bomb, 640, 480);
        write("bomb", w);
        Writer t;
        const std::uint32_t primary = t.AddCoded(tile, w0, h0);
        // Here the declared size agrees with the widened data, so the thumbnail is far larger than
        // its picture.
        const std::uint32_t thumbnail = t.AddCoded(bomb, 16000, 16000);
        t.Refer("thmb", thumbnail, {primary});
        write("large-thumbnail", t);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QNFuzz::fs::path out = QNFuzz::SeedFolder(argc, argv);
    QNFuzz::EncodeSeeds(out, "heif-enc", "heic");
    QNFuzz::EncodeSeeds(out, "avifenc", "avif");
    Assembled(out, "heif-enc", "heic", "heic");
    Assembled(out, "avifenc", "avif", "avif");
    return 0;
}
