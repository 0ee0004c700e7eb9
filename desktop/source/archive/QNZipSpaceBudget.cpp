/*
 * Keeps one process-wide total of promised bytes and checks each new promise against the free
 * space of the target folder. Reserve() adds to the total and Release() takes off, both under a
 * single mutex that also guards the replaceable probe.
 */
#include "archive/QNZipSpaceBudget.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

std::mutex& BudgetMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::uint64_t& ReservedBytes()
{
    static std::uint64_t reserved = 0;
    return reserved;
}

QNZipSpaceBudget::FreeSpaceProbe& Probe()
{
    static QNZipSpaceBudget::FreeSpaceProbe probe;
    return probe;
}

} // namespace

void QNZipSpaceBudget::SetFreeSpaceProbe(FreeSpaceProbe probe)
{
    std::lock_guard<std::mutex> lock(BudgetMutex());
    Probe() = std::move(probe);
}

std::uint64_t QNZipSpaceBudget::FreeSpace(const std::string& path)
{
    FreeSpaceProbe probe;
    {
        // Copied under the lock but called after it is freed, so a slow probe holds up nobody and
        // may itself use this class.
        std::lock_guard<std::mutex> lock(BudgetMutex());
        probe = Probe();
    }
    if (probe)
        return probe(path);
    std::error_code ec;
    // A bare file name such as "a.jpg" has an empty parent, so the current folder is measured
    // instead.
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    const std::filesystem::space_info space = std::filesystem::space(folder, ec);
    // Unknown free space is no reason to refuse an entry; a full disk still fails the write.
    return ec ? UINT64_MAX : space.available;
}

bool QNZipSpaceBudget::Reserve(const std::string& path, std::uint64_t bytes, std::uint64_t& available)
{
    // Must come before the lock: FreeSpace() takes the same mutex, which is not recursive.
    const std::uint64_t free = FreeSpace(path);
    std::lock_guard<std::mutex> lock(BudgetMutex());
    const std::uint64_t others = ReservedBytes();
    // With 200 MiB free and 100 MiB reserved, available is 100 MiB and usable 36 MiB, so a request
    // for 40 MiB is refused. Both subtractions stop at 0 because unsigned values would wrap.
    available = free > others ? free - others : 0;
    const std::uint64_t usable = available > MarginBytes ? available - MarginBytes : 0;
    if (bytes > usable)
        return false;
    ReservedBytes() += bytes;
    return true;
}

void QNZipSpaceBudget::Release(std::uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(BudgetMutex());
    // Giving back more than is reserved leaves 0 instead of wrapping to a huge total.
    ReservedBytes() -= bytes > ReservedBytes() ? ReservedBytes() : bytes;
}

std::uint64_t QNZipSpaceBudget::Reserved()
{
    std::lock_guard<std::mutex> lock(BudgetMutex());
    return ReservedBytes();
}
