#include "imaging/ExivAccess.h"

#include "model/exceptions/DebugSink.h"

#include <mutex>

namespace {

void ToDebugOutput(int level, const char* message)
{
    if (level >= Exiv2::LogMsg::warn && message) {
        std::string text(message);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        QN::DebugOutput("exiv2: " + text);
    }
}

// The XMP toolkit registers namespaces while it parses; with this lock given to it at its
// initialisation, parses on several threads at once are safe.
void LockXmpToolkit(void* data, bool lock)
{
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

} // namespace

void ExivAccess::Initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Never destroyed: threads may parse until the process ends.
        static auto* xmpMutex = new std::recursive_mutex;
        Exiv2::XmpParser::initialize(&LockXmpToolkit, xmpMutex);
        Exiv2::XmpProperties::registerNs(OwnNamespace, "qncat");
        // HEIC, AVIF, CR3 and JPEG XL keep their Exif and XMP in ISO media boxes.
        Exiv2::enableBMFF(true);
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::warn);
        Exiv2::LogMsg::setHandler(ToDebugOutput);
    });
}

Exiv2::Image::AutoPtr ExivAccess::Open(const std::string& path)
{
    return Guard("Cannot open the comments of " + path, [&] {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        if (!image.get())
            throw Exiv2::Error(Exiv2::kerFileContainsUnknownImageType, path);
        return image;
    });
}

Exiv2::Image::AutoPtr ExivAccess::Open(const std::string& path, std::vector<BlankedFileIo::Blank> blanks)
{
    if (blanks.empty())
        return Open(path);
    return Guard("Cannot open the comments of " + path, [&] {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(new BlankedFileIo(path, std::move(blanks))));
        if (!image.get())
            throw Exiv2::Error(Exiv2::kerFileContainsUnknownImageType, path);
        return image;
    });
}
