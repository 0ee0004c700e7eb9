#ifndef QN_FORMATS_CODEDPICTURESIZE_H
#define QN_FORMATS_CODEDPICTURESIZE_H

#include <cstddef>
#include <cstdint>

// The picture size a coded image's own headers give, which is what its decoder allocates
// whatever the container declares: the largest frame of every AV1 sequence header, the
// largest picture of every HEVC sequence parameter set, the frame of a JPEG.
class CodedPictureSize {
public:
    struct Size {
        int width = 0;
        int height = 0;
        void Widen(int w, int h)
        {
            if (w > width)
                width = w;
            if (h > height)
                height = h;
        }
    };

    // OBUs with their size fields (an AVIF item's data, the configOBUs of its av1C).
    static Size OfAv1(const std::uint8_t* data, std::size_t size);
    // The parameter sets of an hvcC record.
    static Size OfHevcConfig(const std::uint8_t* data, std::size_t size);
    // NAL units each behind its length of lengthBytes bytes (a HEIC item's data).
    static Size OfHevcData(const std::uint8_t* data, std::size_t size, int lengthBytes);
    // The frame header of a JPEG (before its first scan).
    static Size OfJpeg(const std::uint8_t* data, std::size_t size);
};

#endif
