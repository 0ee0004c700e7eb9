#ifndef QN_IMAGING_IMAGINGLIMITS_H
#define QN_IMAGING_IMAGINGLIMITS_H

#include <cstdint>
#include <string>

// The one decoding limit of the program. Qt refuses pictures above 128 MB of pixels by
// default, which turns away ordinary camera files; we admit up to 1 GB and still refuse a
// header that claims an absurd size before anything is allocated.
class ImagingLimits {
public:
    static constexpr int AllocationLimitMegabytes = 1024;
    // 1 GB at four bytes a pixel: 268 million pixels (a 20000 x 13000 panorama fits).
    static constexpr std::int64_t MaxPixels = std::int64_t(AllocationLimitMegabytes) * 1024 * 1024 / 4;

    // Sets Qt's reader limit for the whole process; cheap and idempotent, called by every
    // reader of the layer and by the application at start-up.
    static void Apply();

    // Throws QNImagingException PictureTooLarge (or LoadFailed for a size of zero or less)
    // for a header size that the program will not decode.
    static void CheckHeaderSize(std::int64_t width, std::int64_t height, const std::string& path);
};

#endif
