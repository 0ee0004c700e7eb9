#ifndef QN_TRAY_QNVERIFIEDCOPY_H
#define QN_TRAY_QNVERIFIEDCOPY_H

#include <string>

// Copies a picture's file so that the target is either the whole, checked copy or as it was.
//
// The bytes go into a new file beside the target under a free name (target + suffix, then
// target + suffix + "1", "2", ...), created exclusively: whatever lies at such a name already,
// a link above all, is neither written through nor replaced. The copy is flushed to disk,
// read back and compared with the source byte for byte (and the source must not have changed
// meanwhile); only then is it renamed to the target. A failure removes the temporary file and
// leaves the target alone.
//
//     std::string reason;
//     if (!QNVerifiedCopy::Copy(source, target, ".copying", QNVerifiedCopy::KeepExisting, reason))
//         ... reason says why ("the copy differs from the source", "File exists", ...)
class QNVerifiedCopy {
public:
    enum TargetPolicy {
        // A file, folder or link at the target makes the copy fail and stays as it is.
        KeepExisting,
        // A file or link at the target is replaced as a whole (a link itself, never what it
        // points at); callers make sure first that it may go.
        ReplaceExisting
    };

    // True when the target holds the checked copy; false with the reason otherwise.
    static bool Copy(const std::string& source, const std::string& target,
                     const std::string& temporarySuffix, TargetPolicy policy, std::string& reason);
};

#endif
