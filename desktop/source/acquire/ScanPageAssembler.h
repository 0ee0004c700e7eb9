#ifndef QN_ACQUIRE_SCANPAGEASSEMBLER_H
#define QN_ACQUIRE_SCANPAGEASSEMBLER_H

#include "acquire/ScanFrameParameters.h"
#include "picture/ImagingLimits.h"
#include "imaging/RasterImage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Turns the frames of one scanned page into a picture: one grey or colour frame, or the three
// single-colour frames of a three-pass scanner; 1, 8 or 16 bits per sample; lines padded
// beyond their pixels; a height known only when the data end. Grey line art (1 bit, 1 black)
// becomes a two-colour picture of depth 1, grey 8 and 16 bits stay grey (depth 8, 16),
// colour becomes 24 bits (1 and 8 bits a sample) or 48 bits (16 bits a sample). 16-bit samples
// come in the machine's byte order. Failures are QNAcquireException BadFrame.
//     ScanPageAssembler page;
//     do { page.BeginFrame(parameters); page.AddData(...); ...; page.EndFrame(); } while (!page.IsComplete());
//     RasterImage picture = page.TakePicture();
class ScanPageAssembler {
public:
    // The most data one frame may hold (the decode limit's pixels at 16-bit RGB, with room
    // for padded lines), and the most room made for a frame before its data arrive.
    static constexpr std::int64_t MaxPageBytes = ImagingLimits::MaxPixels * 8;
    static constexpr std::size_t ReserveLimit = std::size_t(64) << 20;

    void BeginFrame(const ScanFrameParameters& parameters);
    void AddData(const unsigned char* data, std::size_t size);
    void EndFrame();
    // A last frame has ended (a three-pass page needs its red, green and blue frames).
    bool IsComplete() const { return m_complete; }
    // The page's picture; the assembler is empty again afterwards.
    RasterImage TakePicture();
    void Reset();

private:
    struct Frame {
        ScanFrameParameters parameters;
        std::vector<unsigned char> data;
    };
    int LinesOf(const Frame& frame) const;

    std::vector<Frame> m_frames;
    bool m_inFrame = false;
    bool m_complete = false;
};

#endif
