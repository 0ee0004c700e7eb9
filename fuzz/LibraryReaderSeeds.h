#ifndef QN_FUZZ_LIBRARYREADERSEEDS_H
#define QN_FUZZ_LIBRARYREADERSEEDS_H

// Seeds of the library reader targets: small pictures made by the formats' own encoders (or,
// for camera files, a DNG written with libtiff), as the tests make them.

#include "FuzzSupport.h"

#include "../tests/imaging/LibraryFormatFiles.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace QNFuzz {

inline QImage SeedPattern(int w, int h, bool alpha)
{
    QImage image(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x * 20, y * 25, (x + y) * 10, alpha ? 60 + x * 15 : 255));
    return image;
}

// Encodes a plain and a transparent picture with the program; a missing encoder leaves the
// corpus to the other seeds and says so.
inline void EncodeSeeds(const fs::path& out, const char* program, const char* extension)
{
    for (bool alpha : {false, true}) {
        const std::string path = (out / ((alpha ? std::string("alpha.") : std::string("plain.")) + extension)).string();
        std::string why;
        if (!QNLibraryFormatFiles::Encode(SeedPattern(12, 9, alpha), program, path, why))
            std::fprintf(stderr, "seeds: %s\n", why.c_str());
    }
}

} // namespace QNFuzz

#endif
