/*
 * Finds out from the environment and the local sockets whether a display can be reached, and words
 * the refusal when none can. Reachable tries Wayland first and then X11, as far as QT_QPA_PLATFORM
 * allows; the reason it gathers in why is what RefuseStart prints. No display protocol is spoken,
 * so a true result means that opening a window is worth trying, not that it will succeed.
 */
#include "app/QNDisplayProbe.h"

#include "app/QNProfileLock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// An unset variable and an empty one look the same to the callers.
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool IsSocket(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// An X server listens on its socket file, or on the same name in the abstract namespace
// (which a separate /tmp does not show): either answers a connect.
bool X11SocketAnswers(const std::string& number)
{
    const std::string path = "/tmp/.X11-unix/X" + number;
    if (IsSocket(path))
        return true;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The zero byte left at sun_path[0] marks an abstract name, so the text starts at index 1.
    std::memcpy(address.sun_path + 1, path.data(), path.size());
    // The length must end with the name, because further zero bytes would count as part of it. For
    // server 0 the path has 17 characters, so 18 bytes of sun_path are used.
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    ::close(fd);
    return answers;
}

bool WaylandReachable()
{
    const std::string display = Env("WAYLAND_DISPLAY");
    if (display.empty())
        return false;
    // An absolute value is the socket's whole path; otherwise "wayland-0" with the runtime folder
    // /run/user/1000 means /run/user/1000/wayland-0.
    if (display.front() == '/')
        return IsSocket(display);
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    return !runtime.empty() && IsSocket(runtime + "/" + display);
}

// ":N", ":N.S" and "unix:N" are this machine's server N, reached through its socket; a host
// name before the colon is another machine, which cannot be told from here.
bool X11Reachable(std::string& why)
{
    const std::string display = Env("DISPLAY");
    if (display.empty())
        return false;
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) {
        why = "DISPLAY is not a display name: " + display;
        return false;
    }
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix")
        return true;
    std::string number = display.substr(colon + 1);
    // Cuts off the screen: ":1.0" gives "1". Without a dot find returns npos, and the whole text
    // stays.
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        why = "DISPLAY is not a display name: " + display;
        return false;
    }
    if (X11SocketAnswers(number))
        return true;
    why = "the display " + display + " is not there (no /tmp/.X11-unix/X" + number + ")";
    return false;
}

} // namespace

bool QNDisplayProbe::Reachable(std::string& why)
{
    why.clear();
    std::string platform = Env("QT_QPA_PLATFORM");
    // Options after the colon do not matter here: "linuxfb:fb=/dev/fb0" becomes "linuxfb".
    platform = platform.substr(0, platform.find(':'));
    for (const char* headless : {"offscreen", "minimal", "vnc", "linuxfb", "eglfs"})
        if (platform == headless)
            return true;
    // Each test is skipped only when the other platform is named outright, so an unset variable
    // tries both.
    if (platform != "xcb" && WaylandReachable())
        return true;
    if (platform != "wayland" && X11Reachable(why))
        return true;
    // A reason from X11Reachable is more exact and stays; it is empty when DISPLAY is not set or
    // X11 was not tried.
    if (why.empty())
        why = platform == "wayland" ? "no Wayland display is there (WAYLAND_DISPLAY)"
                                    : "no display is set (neither DISPLAY nor WAYLAND_DISPLAY)";
    return false;
}

int QNDisplayProbe::RefuseStart(const std::string& profileFolder, const std::string& why)
{
    // A lock held by another run means that the display is only half the story, so the user is
    // first sent to that program's screen.
    if (QNProfileLock::IsHeldElsewhere((std::filesystem::path(profileFolder) / QNProfileLock::FileName).string()))
        std::fprintf(stderr,
                     "qncatalogue: the program already running on this profile (%s) did not take the "
                     "files: it does not answer now (a question or the first-run wizard may be open "
                     "on its screen). Answer it there and try again.\n"
                     "qncatalogue: no window can be opened here either: %s\n",
                     profileFolder.c_str(), why.c_str());
    else
        std::fprintf(stderr, "qncatalogue: cannot open a window: %s\n", why.c_str());
    return 1;
}
