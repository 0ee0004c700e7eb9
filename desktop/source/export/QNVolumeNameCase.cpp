#include "export/QNVolumeNameCase.h"

#include "files/QNLeftoverJournal.h"

#include <QString>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::atomic<int> answerForTests{-1};

} // namespace

void QNVolumeNameCase::SetAnswerForTests(int answer)
{
    answerForTests = answer;
}

bool QNVolumeNameCase::IgnoresCase(const std::string& folder)
{
    const int answer = answerForTests;
    if (answer >= 0)
        return answer == 1;
    std::string pattern = (fs::path(folder) / ".qncase-probe-XXXXXX").string();
    // A run killed while the probe is there leaves it to the next start.
    QNLeftoverJournal::NoteTemplate(pattern);
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    ::close(fd);
    // The probe's name in capitals: only its fixed part has letters whose case is known.
    const fs::path probe(pattern);
    std::string upper = probe.filename().string();
    const std::string fixed = ".qncase-probe-";
    for (std::size_t i = 0; i < fixed.size(); ++i)
        if (upper[i] >= 'a' && upper[i] <= 'z')
            upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
    // The probe's random name is the folder's only one of its kind, so its capitals name it
    // where they name anything. (Inode numbers cannot tell: FUSE volumes may give each name
    // looked up a number of its own.)
    struct stat capitals{};
    const bool ignores = ::stat((probe.parent_path() / upper).c_str(), &capitals) == 0 && S_ISREG(capitals.st_mode);
    ::unlink(pattern.c_str());
    return ignores;
}

bool QNVolumeNameCase::SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

std::vector<std::string> QNVolumeNameCase::EntriesNamed(const std::string& folder, const std::string& name)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (SameNameIgnoringCase(entry, name))
            names.push_back(entry);
    }
    return names;
}
