#ifndef QN_TRAY_QNCATALOGUEFILES_H
#define QN_TRAY_QNCATALOGUEFILES_H

#include <string>

// Which paths are files that the catalogue keeps: the repository file of an entry
// ("image" + id + "." + its format's extension in the repository folder), the repository
// preview of an entry on another storage ("image" + id + "_preview.jpg"), and the file of an
// entry on an overspill storage (the storage's folder joined with the entry's overspill file
// name). Writers into folders the user chooses ask here before they replace or remove a file,
// so that no picture's only copy is lost to another picture's name.
class QNCatalogueFiles {
public:
    // True when the path names such a file, whether or not it exists on disk now (an entry
    // whose volume is not mounted still holds its name). Folders are compared as the file
    // system sees them (links, "." and ".." parts, a closing "/").
    static bool IsCatalogueFile(const std::string& path);
    // The same, leaving out the entry with that id: whether the path is a file of any other
    // entry (a picture about to leave its file asks whether the file may go with it).
    static bool IsFileOfAnotherEntry(const std::string& path, long imageId);

    // True when the two folders are one.
    static bool IsSameFolder(const std::string& a, const std::string& b);
};

#endif
