#ifndef QN_TESTS_SUPPORT_EXFATVOLUME_H
#define QN_TESTS_SUPPORT_EXFATVOLUME_H

// A real exFAT file system for a test: an image file made with mkfs.exfat, on a loop device,
// mounted through exfat-fuse in a temporary folder, unmounted and detached again at the end.
// Such a volume has neither the refusing rename (renameat2 answers EINVAL or EPERM) nor hard
// links (EPERM). Where the machine does not allow it (no root, no /dev/fuse, no loop device,
// the tools missing), Mounted() is false and SkipReason() says why.

#include "support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace QNTest {

class ExfatVolume {
public:
    ExfatVolume()
    {
        if (::geteuid() != 0) {
            m_reason = "mounting a loop device needs root";
            return;
        }
        for (const char* tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup", "fusermount"})
            if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0) {
                m_reason = std::string(tool) + " is not installed (exfatprogs, exfat-fuse, mount, fuse)";
                return;
            }
        struct stat st {};
        if (::stat("/dev/fuse", &st) != 0) {
            m_reason = "no /dev/fuse on this machine";
            return;
        }
        const std::filesystem::path image = m_dir / "exfat.img";
        m_mount = m_dir / "volume";
        std::filesystem::create_directories(m_mount);
        {
            std::ofstream out(image, std::ios::binary);
            out.seekp(32 * 1024 * 1024 - 1);
            out.put('\0');
        }
        if (Run("mkfs.exfat '" + image.string() + "'") != 0) {
            m_reason = "mkfs.exfat failed";
            return;
        }
        m_device = Output("losetup -f --show '" + image.string() + "'");
        if (m_device.empty()) {
            m_reason = "no free loop device";
            return;
        }
        if (Run("timeout 20 mount.exfat-fuse '" + m_device + "' '" + m_mount.string() + "'") != 0 || !IsMounted()) {
            m_reason = "exfat-fuse did not mount the image";
            return;
        }
        m_mounted = true;
    }
    ~ExfatVolume()
    {
        if (m_mounted)
            Run("fusermount -u '" + m_mount.string() + "' || umount '" + m_mount.string() + "'");
        if (!m_device.empty())
            Run("losetup -d '" + m_device + "'");
    }
    ExfatVolume(const ExfatVolume&) = delete;
    ExfatVolume& operator=(const ExfatVolume&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& SkipReason() const { return m_reason; }
    const std::filesystem::path& Path() const { return m_mount; }

private:
    static int Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }
    static std::string Output(const std::string& command)
    {
        std::string text;
        if (std::FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe))
                text += buffer;
            ::pclose(pipe);
        }
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }
    bool IsMounted() const
    {
        std::ifstream mounts("/proc/mounts");
        std::string device, point, type;
        std::string rest;
        while (mounts >> device >> point >> type && std::getline(mounts, rest))
            if (point == m_mount.string() && type.rfind("fuse", 0) == 0)
                return true;
        return false;
    }

    TempDir m_dir;
    std::filesystem::path m_mount;
    std::string m_device;
    std::string m_reason;
    bool m_mounted = false;
};

} // namespace QNTest

#endif
