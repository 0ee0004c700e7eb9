#ifndef QN_UI_QNDISKSPACE_H
#define QN_UI_QNDISKSPACE_H

#include "system/QNScopedHandler.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The one road to the question how much room a volume has left, so that tests can answer it:
//     QNDiskSpace::ScopedHandler answer([](const std::string& path) {
//         return std::optional<std::uint64_t>(104857599);   // std::nullopt: the query failed
//     });
// Handlers run on the user-interface thread only.
class QNDiskSpace {
public:
    // (a path on the volume) -> the bytes available to this user there, or nothing.
    using Handler = std::function<std::optional<std::uint64_t>(const std::string& path)>;

    // The bytes available to the calling user on the volume that holds path (a local 8-bit
    // path); nothing when the system cannot tell (a path that does not exist, for one).
    static std::optional<std::uint64_t> AvailableBytes(const std::string& path);

    // Installs a handler (an empty one asks the system again); returns the previous one.
    static Handler SetHandler(Handler handler);

    using ScopedHandler = QNScopedHandler<QNDiskSpace>;
};

#endif
