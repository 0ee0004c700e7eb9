#include "picture/NewFileNaming.h"

#include <QFileInfo>
#include <QString>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

// The process's file-creation mask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

} // namespace

unsigned NewFileNaming::NewFileMode()
{
    return 0666 & ~CurrentUmask();
}

std::string NewFileNaming::TemporaryTemplate(const std::string& path)
{
    const QFileInfo targetInfo(QString::fromStdString(path));
    return (targetInfo.absolutePath() + "/." + targetInfo.fileName() + ".XXXXXX").toStdString();
}
