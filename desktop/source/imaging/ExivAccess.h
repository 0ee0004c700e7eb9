#ifndef QN_IMAGING_EXIVACCESS_H
#define QN_IMAGING_EXIVACCESS_H

#include "imaging/BlankedFileIo.h"
#include "picture/QNImagingException.h"

#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The one place where exiv2 is entered: sets the library up once (XMP toolkit, its messages
// to the program's debug output) and turns its exceptions into QNImagingException
// MetadataFailed. Only the imaging layer's own sources include this header.
class ExivAccess {
public:
    // Once per process, safe from any thread (the first caller does it, others wait): the XMP
    // toolkit is initialised with a lock of ours, so that threads that read and write comments
    // at the same time are serialised where the toolkit needs it.
    static void Initialise();

    // The namespace of the program's own XMP properties (bound to the prefix "qncat"): a
    // sidecar the program wrote says so with Xmp.qncat.Describes, the name of its picture.
    static constexpr const char* OwnNamespace = "http://ns.qncatalogue.invalid/descriptions/1.0/";
    static constexpr const char* DescribesKey = "Xmp.qncat.Describes";

    // Opens a file for reading or writing its metadata (the metadata not yet read).
    static Exiv2::Image::AutoPtr Open(const std::string& path);
    // The same for reading, with those byte ranges read as blanks (BlankedFileIo).
    static Exiv2::Image::AutoPtr Open(const std::string& path, std::vector<BlankedFileIo::Blank> blanks);

    // The XMP toolkit keeps one table of namespace prefixes for the whole process, and a parsed
    // packet that binds a standard namespace to a prefix of its own rebinds it there: later
    // packets would use that prefix, and exiv2 0.27 then leaves it undeclared. UsualPrefixes
    // binds the standard namespaces to their usual prefixes again (before an encode);
    // AfterParse does so when the parsed packet bound one of them to another prefix.
    static void UsualPrefixes();
    static void AfterParse(const std::string& packet);

    // Runs the work; an exiv2 failure becomes MetadataFailed naming what was done.
    template <class Work>
    static auto Guard(const std::string& what, Work&& work) -> decltype(work())
    {
        Initialise();
        try {
            return work();
        } catch (const Exiv2::AnyError& e) {
            QN_THROW_IMAGING(QNImagingException::MetadataFailed,
                             what + " (" + std::string(e.what()) + ")");
        } catch (const std::bad_alloc&) {
            QN_THROW_IMAGING(QNImagingException::MetadataFailed, what + " (out of memory)");
        }
    }
};

#endif
