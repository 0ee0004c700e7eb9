#ifndef QN_APP_QNSTORETEMPORARIES_H
#define QN_APP_QNSTORETEMPORARIES_H

#include <string>

// What a run killed while it saved an XML store left: the store writes "." + the file's name +
// "." + six letters or digits beside the file and renames it over the file once whole. At
// start, with the profile locked (no other run is saving), such files beside an existing XML
// file of the folder are removed; the number removed. Nothing else is touched.
class QNStoreTemporaries {
public:
    static int Remove(const std::string& folder);
};

#endif
