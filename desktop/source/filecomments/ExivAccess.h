#ifndef QN_FILECOMMENTS_EXIVACCESS_H
#define QN_FILECOMMENTS_EXIVACCESS_H

#include "filecomments/BlankedFileIo.h"
#include "picture/QNImagingException.h"

#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The one place where exiv2 is entered: sets the library up once (XMP toolkit, its messages
// to the program's debug output) and turns its exceptions into QNImagingException
// MetadataFailed. Only the file comments' own sources and the imaging layer's include this
// header.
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

    // The XMP toolkit serves one thread at a time for the whole process, and keeps one table
    // of namespace prefixes for it: a parsed packet that binds a standard namespace to a
    // prefix of its own rebinds it there, and a later encode would write that prefix (exiv2
    // 0.27 then leaves it undeclared). So every parse and serialisation of XMP goes through
    // the calls below, each under this process-wide lock, with the standard namespaces bound
    // to their usual prefixes again before the lock is let go: whoever holds the lock finds
    // the usual table. Waiting for the lock heeds the thread's decode clock and stop
    // (DecodeDeadline): past the clock, or once a stop is asked, the wait ends in what
    // DecodeDeadline::Check throws, so that an import's workers queued behind one another's
    // parses end at its Cancel within about one parse. The lock is recursive.
    class ToolkitLock {
    public:
        ToolkitLock();
        ~ToolkitLock();
        ToolkitLock(const ToolkitLock&) = delete;
        ToolkitLock& operator=(const ToolkitLock&) = delete;
    };

    // XmpParser::decode under the lock (its return code); exiv2 errors are left to the caller.
    static int Decode(Exiv2::XmpData& xmp, const std::string& packet);
    // XmpParser::encode under the lock, with the usual prefixes (its return code).
    static int Encode(std::string& packet, const Exiv2::XmpData& xmp, std::uint16_t formatFlags);
    // The image's readMetadata and writeMetadata under the lock (they parse and serialise the
    // file's XMP packet), the write with the usual prefixes. ReadMetadata gives the XMP
    // packet as the file holds it (Image::xmpPacket would serialise the values again, a
    // toolkit call of its own).
    static std::string ReadMetadata(Exiv2::Image& image);
    static void WriteMetadata(Exiv2::Image& image);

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

private:
    // Under the lock: binds the standard namespaces to their usual prefixes; AfterParse does so
    // when the parsed packet bound one of them to another prefix.
    static void UsualPrefixes();
    static void AfterParse(const std::string& packet);
};

#endif
