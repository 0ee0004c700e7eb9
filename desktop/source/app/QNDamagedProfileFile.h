#ifndef QN_APP_QNDAMAGEDPROFILEFILE_H
#define QN_APP_QNDAMAGEDPROFILEFILE_H

#include "xml/QNXmlLoadException.h"

#include <string>

// A profile file that cannot be read at start. The message names the file, where the parser
// stopped and what to do. For the files that the program writes from the shipped data (the
// data-element file, the label file and the grammars) and for the configuration and user files
// it offers to put the shipped copy back; the damaged file is kept beside it under ".damaged",
// and what can still be read of it is carried over and named (QNProfileRepair). A configuration
// whose catalogue and backup places cannot be read is not replaced, nor are the user's saved
// searches and element collection: the message says how to get them back.
class QNDamagedProfileFile {
public:
    // The shipped profile: QN_SHIPPED (the launcher sets it), else the installed one beside
    // the program (../../share/qncatalogue/profile). Empty when neither is there.
    static std::string ShippedFolder();

    // Whether the program owns the file of that name (its shipped copy may replace it; the
    // configuration and user files may be replaced too, keeping what is readable).
    static bool IsProgramOwned(const std::string& fileName);

    // The file to blame: the grammar when the parser stopped in one, else the file loaded.
    static std::string Culprit(const QNXmlLoadException& failure);

    // Tells the user; true when the shipped copy was put back and the load may be tried again.
    // Without mayPutBack (the shipped copy failed too) it only tells.
    static bool Offer(const QNXmlLoadException& failure, bool mayPutBack = true);

    // Keeps file as file + ".damaged" and copies the shipped one of the same name in its place.
    static bool PutBack(const std::string& file, const std::string& shippedFolder, std::string& error);
};

#endif
