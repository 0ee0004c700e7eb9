/*
 * Puts each parse and serialisation of XMP under one process-wide recursive lock and keeps the
 * toolkit's shared table of prefixes in order between them. After a parse the packet's own
 * bindings are looked at and the usual ones restored if one differs; before a serialisation they
 * are bound in any case. Both ways lead to UsualPrefixes, which makes the toolkit parse a packet
 * built from the table here. The lock's constructor and Guard both run Initialise first, so
 * neither enters exiv2 before it is set up. Open leaves the metadata unread, so ReadMetadata has
 * to follow before values are looked at.
 */
#include "filecomments/ExivAccess.h"

#include "filecomments/IptcXmpReader.h"
#include "model/exceptions/DebugSink.h"
#include "picture/DecodeDeadline.h"

#include <chrono>
#include <mutex>

namespace {

void ToDebugOutput(int level, const char* message)
{
    // A null message is dropped here, because a std::string cannot be built from one.
    if (level >= Exiv2::LogMsg::warn && message) {
        std::string text(message);
        // A message of line ends alone shrinks to nothing, and the empty test then ends the loop
        // before back() is called on it.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        QN::DebugOutput("exiv2: " + text);
    }
}

// The lock of every parse and serialisation (ToolkitLock); exiv2 takes it too where it
// registers a namespace with the toolkit. Never destroyed: threads may parse until the
// process ends.
std::recursive_timed_mutex& ToolkitMutex()
{
    // Recursive, because Decode and ReadMetadata call AfterParse, and that UsualPrefixes, each
    // taking the lock again on the same thread, as exiv2 itself does through LockXmpToolkit.
    static auto* mutex = new std::recursive_timed_mutex;
    return *mutex;
}

// The data pointer is the mutex that Initialise hands over together with this function. The wait
// here is a plain one that asks no clock; on a thread that already holds a ToolkitLock it only
// counts one level up.
void LockXmpToolkit(void* data, bool lock)
{
    auto* mutex = static_cast<std::recursive_timed_mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

// The namespaces exiv2 knows, with the prefixes the XMP toolkit gives them on its own.
const std::pair<const char*, const char*> kUsualPrefixes[] = {
    {"http://purl.org/dc/elements/1.1/", "dc"},
    {"http://ns.adobe.com/xap/1.0/", "xmp"},
    {"http://ns.adobe.com/xap/1.0/rights/", "xmpRights"},
    {"http://ns.adobe.com/xap/1.0/mm/", "xmpMM"},
    {"http://ns.adobe.com/xap/1.0/bj/", "xmpBJ"},
    {"http://ns.adobe.com/xap/1.0/t/pg/", "xmpTPg"},
    {"http://ns.adobe.com/xmp/1.0/DynamicMedia/", "xmpDM"},
    {"http://ns.adobe.com/xmp/note/", "xmpNote"},
    {"http://ns.adobe.com/pdf/1.3/", "pdf"},
    {"http://ns.adobe.com/photoshop/1.0/", "photoshop"},
    {"http://ns.adobe.com/camera-raw-settings/1.0/", "crs"},
    {"http://ns.adobe.com/camera-raw-saved-settings/1.0/", "crss"},
    {"http://ns.adobe.com/tiff/1.0/", "tiff"},
    {"http://ns.adobe.com/exif/1.0/", "exif"},
    {"http://cipa.jp/exif/1.0/", "exifEX"},
    {"http://ns.adobe.com/exif/1.0/aux/", "aux"},
    {"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/", "Iptc4xmpCore"},
    {"http://iptc.org/std/Iptc4xmpExt/2008-02-29/", "iptcExt"},
    {"http://ns.useplus.org/ldf/xmp/1.0/", "plus"},
    {"http://www.metadataworkinggroup.com/schemas/regions/", "mwg-rs"},
    {"http://www.metadataworkinggroup.com/schemas/keywords/", "mwg-kw"},
    {"http://rs.tdwg.org/dwc/index.htm", "dwc"},
    {"http://purl.org/dc/terms/", "dcterms"},
    {"http://www.digikam.org/ns/1.0/", "digiKam"},
    {"http://www.digikam.org/ns/kipi/1.0/", "kipi"},
    {"http://ns.google.com/photos/1.0/panorama/", "GPano"},
    {"http://ns.adobe.com/lightroom/1.0/", "lr"},
    {"http://ns.acdsee.com/iptc/1.0/", "acdsee"},
    {"http://ns.iview-multimedia.com/mediapro/1.0/", "mediapro"},
    {"http://ns.microsoft.com/expressionmedia/1.0/", "expressionmedia"},
    {"http://ns.microsoft.com/photo/1.0/", "MicrosoftPhoto"},
    {"http://ns.microsoft.com/photo/1.2/", "MP"},
    {"http://ns.microsoft.com/photo/1.2/t/RegionInfo#", "MPRI"},
    {"http://ns.microsoft.com/photo/1.2/t/Region#", "MPReg"},
    {"http://ns.adobe.com/xap/1.0/g/", "xmpG"},
    {"http://ns.adobe.com/xap/1.0/g/img/", "xmpGImg"},
    {"http://ns.adobe.com/xmp/Identifier/qual/1.0/", "xmpidq"},
    {"http://ns.adobe.com/xmp/sType/Area#", "stArea"},
    {"http://ns.adobe.com/xap/1.0/sType/Dimensions#", "stDim"},
    {"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#", "stEvt"},
    {"http://ns.adobe.com/xap/1.0/sType/ResourceRef#", "stRef"},
    {"http://ns.adobe.com/xap/1.0/sType/Version#", "stVer"},
    {"http://ns.adobe.com/xap/1.0/sType/Job#", "stJob"},
};

} // namespace

// When Check throws, the constructor has not finished, so the destructor does not run and a mutex
// that was never gained is not unlocked. A try that succeeds at once never asks the clock.
ExivAccess::ToolkitLock::ToolkitLock()
{
    // Has to come before the lock: the setup registers a namespace, for which exiv2 takes this
    // same mutex, so a thread that held it while waiting for another's setup would deadlock.
    Initialise();
    // In slices, so that a Cancel or the clock ends the wait within one.
    while (!ToolkitMutex().try_lock_for(std::chrono::milliseconds(10)))
        DecodeDeadline::Check("waiting for the XMP toolkit");
}

ExivAccess::ToolkitLock::~ToolkitLock()
{
    // Gives back one level; other threads get in only when the outermost lock of this thread goes.
    ToolkitMutex().unlock();
}

int ExivAccess::Decode(Exiv2::XmpData& xmp, const std::string& packet)
{
    const ToolkitLock lock;
    const int rc = Exiv2::XmpParser::decode(xmp, packet);
    // Done whatever rc says, since a failure code does not tell whether the parser had bound
    // prefixes before it gave up.
    AfterParse(packet);
    return rc;
}

int ExivAccess::Encode(std::string& packet, const Exiv2::XmpData& xmp, std::uint16_t formatFlags)
{
    const ToolkitLock lock;
    // Under the same lock as the encode, so that no other thread's parse can rebind a prefix
    // between the two.
    UsualPrefixes();
    return Exiv2::XmpParser::encode(packet, xmp, formatFlags);
}

std::string ExivAccess::ReadMetadata(Exiv2::Image& image)
{
    const ToolkitLock lock;
    image.readMetadata();
    // The packet as read: asked for otherwise, exiv2 serialises its values anew.
    const bool fromPacket = image.writeXmpFromPacket();
    image.writeXmpFromPacket(true);
    std::string packet = image.xmpPacket();
    // The flag also decides what a later writeMetadata stores: left on, the old packet would be
    // written and changed XMP values would be lost.
    image.writeXmpFromPacket(fromPacket);
    AfterParse(packet);
    return packet;
}

void ExivAccess::WriteMetadata(Exiv2::Image& image)
{
    const ToolkitLock lock;
    UsualPrefixes();
    image.writeMetadata();
}

void ExivAccess::UsualPrefixes()
{
    const ToolkitLock lock;
    // The toolkit's parser binds each namespace a packet declares to the prefix it declares
    // it with, used or not: a packet that declares them all with their usual prefixes.
    static const std::string packet = [] {
        std::string text = "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                           "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description rdf:about=''";
        // Each row adds one declaration, the first one xmlns:dc. The description holds no
        // property, so the parse changes the prefixes and yields no values.
        for (const auto& usual : kUsualPrefixes)
            text += std::string(" xmlns:") + usual.second + "='" + usual.first + "'";
        return text + "/></rdf:RDF></x:xmpmeta>";
    }();
    try {
        Exiv2::XmpData none;
        // Straight to exiv2 and not through Decode, which would scan this packet's bindings once
        // more in AfterParse.
        Exiv2::XmpParser::decode(none, packet);
    } catch (const Exiv2::AnyError& e) {
        // An exiv2 error ends here, so the caller's own read or write goes on.
        QN::DebugOutput(std::string("exiv2: ") + e.what());
    }
}

void ExivAccess::AfterParse(const std::string& packet)
{
    const ToolkitLock lock;
    // Each binding is a pair of prefix and namespace. The first one that differs is enough,
    // because UsualPrefixes binds the whole table again.
    for (const auto& binding : IptcXmpReader::XmpNamespaces(packet)) {
        // The parser reads this older name of the elements' namespace as the elements' own.
        if (binding.second == "http://purl.org/dc/1.1/" && binding.first != "dc") {
            // Needs a test of its own: this namespace is not in kUsualPrefixes, so the loop below
            // would pass over it.
            UsualPrefixes();
            return;
        }
        for (const auto& usual : kUsualPrefixes) {
            // A packet that binds the namespace of "xmp" to "xap" matches that row with another
            // prefix and leads to a rebind; a namespace outside the table leads to none.
            if (binding.second == usual.first && binding.first != usual.second) {
                UsualPrefixes();
                return;
            }
        }
    }
}

void ExivAccess::Initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Comes before registerNs, so that the toolkit already has its lock function when the
        // namespace is registered.
        Exiv2::XmpParser::initialize(&LockXmpToolkit, &ToolkitMutex());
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
        // Thrown inside Guard, so a null image reaches the caller as MetadataFailed, like exiv2's
        // own errors.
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
        // The AutoPtr takes ownership of the BlankedFileIo. The ranges are moved into it, so
        // blanks must not be used after this.
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(new BlankedFileIo(path, std::move(blanks))));
        if (!image.get())
            throw Exiv2::Error(Exiv2::kerFileContainsUnknownImageType, path);
        return image;
    });
}
