#ifndef QN_PICTURE_JPEGSTRUCTURE_H
#define QN_PICTURE_JPEGSTRUCTURE_H

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <utility>
#include <vector>

class QIODevice;

// What a JPEG's own segments say, read without decoding: the frame header, and for a picture
// that libjpeg must hold whole before it gives out a row (progressive, or a first scan without
// every component) its coefficients and the work of its scans. The same checks serve a JPEG
// file and a JPEG inside another file (a camera RAW's preview, a metafile's bitmap).
class JpegStructure {
public:
    struct Facts {
        int width = 0;
        int height = 0;
        int components = 0;
        int precision = 0;
        bool progressive = false;
        // True when the decoder holds every coefficient (see above).
        bool multiScan = false;
        std::int64_t scans = 0;
        // The samples that all scans together refine: each scan touches every sample of the
        // components it holds.
        std::int64_t scanSamples = 0;
        // The coefficients libjpeg holds for a multi-scan picture (0 for a single scan).
        std::int64_t coefficientBytes = 0;
        // Where the TIFF structure of the first Exif segment before the frame begins (-1: none).
        std::int64_t exifAt = -1;
        // The spans (offset, bytes) of the extended XMP segments before the first scan, runs of
        // them as one, the first few runs only: the decoder has no use for them, and Qt's reader
        // copies every byte of every application segment it keeps, a byte at a time.
        std::vector<std::pair<std::int64_t, std::int64_t>> extendedXmp;
    };

    // Far more scans than any encoder writes (a progressive colour picture has about ten).
    static constexpr std::int64_t MostScans = 1000;
    // Samples refined by all scans together: the largest picture the program decodes
    // (268 million pixels) with an ordinary progressive script refines about 4 billion; a
    // decode costs about a third of a nanosecond a sample and scan.
    static constexpr std::int64_t MostScanSamples = std::int64_t(16) << 30;
    // The bytes Qt's JPEG reader is given a read under the decode clock: a few scans' worth, so
    // that a decode stops within a fraction of a second of its deadline or a Cancel.
    static constexpr qint64 ReadSlice = 512;

    // Reads the segments from the start of a JPEG (at the device's offset 0). Throws
    // QNImagingException LoadFailed for a JPEG without a frame header or with damaged
    // segments before it, and PictureTooLarge for more scans than MostScans or more scan
    // samples than MostScanSamples. The segments are followed as libjpeg follows them, so
    // that what is counted is what the decoder reads: by their lengths (a marker inside a
    // segment, a comment holding the bytes of an end of image, is no marker), over stray bytes
    // between them, and over a comment or application segment whose length is below 2.
    static Facts Read(QIODevice& device);
    static Facts Read(const QByteArray& bytes);

    // What Qt's JPEG reader holds for a decode of the picture, whole (an invalid size) or
    // scaled to that size (reduced by 1/2 to 1/8 inside the decoder), with its coefficients.
    static std::int64_t DecodeBytes(const Facts& facts, const QSize& scaledTo);
};

#endif
