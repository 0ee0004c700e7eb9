#ifndef QN_UI_QNEXPORTARCHIVE_H
#define QN_UI_QNEXPORTARCHIVE_H

#include <string>
#include <vector>

// Writes an archive of the export so that the file of its name is either the whole new
// archive or as it was: the entries go into a temporary archive beside the target (a hidden
// name made from a template, noted for the start-up's clean-up), which is closed, checked
// (minizip's close result, a flush to disk, its entry count read back) and only then renamed
// to the target. With replace a file at the target is replaced by that rename; without, a
// file that has appeared there meanwhile stays and the write fails.
class QNExportArchive {
public:
    // True when the target holds the archive of all the files (each an entry named by its
    // file name, deflated at the level); false with the reason, and nothing left behind.
    static bool Write(const std::string& target, const std::vector<std::string>& files, int level,
                      bool replace, std::string& reason);

    // Moves from to to unless something lies at to (NoReplaceMove: also on volumes without
    // the refusing rename or hard links). False with the reason.
    static bool MoveWithoutReplacing(const std::string& from, const std::string& to, std::string& reason);
};

#endif
