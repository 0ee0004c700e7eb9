/*
 * Reports the free bytes of a volume, from the installed handler or else from std::filesystem.
 */
#include "system/QNDiskSpace.h"

#include <filesystem>
#include <system_error>

namespace {

QNDiskSpace::Handler& CurrentHandler()
{
    static QNDiskSpace::Handler handler;
    return handler;
}

} // namespace

std::optional<std::uint64_t> QNDiskSpace::AvailableBytes(const std::string& path)
{
    // Comes before the empty-path test, so a handler sees empty paths too.
    if (CurrentHandler())
        return CurrentHandler()(path);
    if (path.empty())
        return std::nullopt;
    std::error_code ec;
    const std::filesystem::space_info info = std::filesystem::space(path, ec);
    // The standard library marks an unknown figure with the largest value.
    if (ec || info.available == static_cast<std::uintmax_t>(-1))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.available);
}

QNDiskSpace::Handler QNDiskSpace::SetHandler(Handler handler)
{
    Handler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}
