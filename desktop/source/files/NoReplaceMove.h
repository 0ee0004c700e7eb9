#ifndef QN_FILES_NOREPLACEMOVE_H
#define QN_FILES_NOREPLACEMOVE_H

#include <string>

// Moves a file to a new name in the same file system without ever replacing a file that bears
// that name: the refusing rename where the volume has it, else a new hard link, else (a
// volume with neither, such as exFAT or FAT through FUSE, which answer EINVAL or EPERM) a new
// file created exclusively under the name, the bytes copied into it and made durable, and
// only then the old name removed. 0 when the file is at its new name, EEXIST when the name was
// taken (nothing changed), another errno value when the move failed (the file stays at its old
// name, and nothing is left at the new one).
class NoReplaceMove {
public:
    static int Move(const std::string& from, const std::string& to);
    // The last step alone, for tests of volumes that have the others.
    static int CopyExclusively(const std::string& from, const std::string& to);
};

#endif
