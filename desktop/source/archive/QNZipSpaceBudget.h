#ifndef QN_ARCHIVE_QNZIPSPACEBUDGET_H
#define QN_ARCHIVE_QNZIPSPACEBUDGET_H

#include <cstdint>
#include <functional>
#include <string>

// The free disk space that extractions running at once may still fill. Each extraction
// reserves the size its entry declares before it writes a byte and gives the reservation back
// as its bytes land on the disk (they are then counted by the file system itself), so that
// several workers extracting at once never promise each other the same space. A margin is
// always left free for the files the import makes next.
class QNZipSpaceBudget {
public:
    // Space kept free after every reservation.
    static constexpr std::uint64_t MarginBytes = std::uint64_t(64) * 1024 * 1024;

    // The free bytes of the file system that holds the path; tests install a stand-in (an
    // empty function restores the real one).
    using FreeSpaceProbe = std::function<std::uint64_t(const std::string& path)>;
    static void SetFreeSpaceProbe(FreeSpaceProbe probe);
    static std::uint64_t FreeSpace(const std::string& path);

    // Reserves bytes for an extraction into the folder of path; false, with what is free
    // besides the others' reservations in available, when they do not fit above the margin.
    static bool Reserve(const std::string& path, std::uint64_t bytes, std::uint64_t& available);
    // Gives back part or all of a reservation.
    static void Release(std::uint64_t bytes);
    // Bytes reserved by all extractions running now.
    static std::uint64_t Reserved();
};

#endif
