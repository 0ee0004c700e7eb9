#ifndef QN_UI_QNVOLUMENAMECASE_H
#define QN_UI_QNVOLUMENAMECASE_H

#include <string>
#include <vector>

// How the volume of a folder compares file names. FAT and exFAT (the usual removable stick)
// and some network shares ignore case: "holiday.jpg" there is the file "Holiday.jpg", so a
// writer that decides by names compared with case would replace another file. Found out by
// probing: a hidden file made in the folder (under a random name) is looked up under its
// name in capitals.
class QNVolumeNameCase {
public:
    // True when names in the folder are compared without case. A folder that cannot be
    // probed (read-only, missing) counts as comparing with case.
    static bool IgnoresCase(const std::string& folder);

    // The names of the entries in the folder that are the name as such a volume compares
    // names (the name itself included when it is there); empty when none is or the folder
    // cannot be read.
    static std::vector<std::string> EntriesNamed(const std::string& folder, const std::string& name);
    // True when the two names are one name on a volume that ignores case.
    static bool SameNameIgnoringCase(const std::string& a, const std::string& b);

    // For tests on volumes that compare with case: every folder is answered as given
    // (1 ignores case, 0 compares with case) instead of being probed; -1 probes again.
    static void SetAnswerForTests(int answer);
};

#endif
