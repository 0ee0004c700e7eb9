#ifndef QN_UI_PROFILEUPDATE_H
#define QN_UI_PROFILEUPDATE_H

#include <QString>
#include <QStringList>

// Keeps a user's profile folder in step with the profile shipped with the program, without
// touching anything the user made or changed:
// - shipped files the profile lacks are copied in;
// - the files a user never edits (the label file QNUIStrings.xml, the grammars *.xsd and the
//   help folder) are replaced when they differ from the shipped ones;
// - the configuration and user files get the keys of the shipped files that they lack, with
//   the shipped values; values present are never changed;
// - the data-element file gets the file formats it lacks (DataElementOptionUpdate);
// - the catalogue, the backups, the rest of the data-element file, the saved-search and
//   element-collection files are left alone.
// scripts/run calls it as "qncatalogue --update-profile <shipped folder>" in the profile.
class ProfileUpdate {
public:
    struct Result {
        QStringList copied;     // file names new in the profile
        QStringList refreshed;  // never-edited files replaced
        QStringList keysAdded;  // "QNConfiguration.xml: Strings/ProductUpdateURL"
        QStringList errors;     // what could not be done (the rest was still done)
        bool Ok() const { return errors.isEmpty(); }
    };

    // helpDir (may be empty): the shipped help pages, kept in the profile's "help" folder.
    static Result Update(const QString& shippedDir, const QString& profileDir,
                         const QString& helpDir = {});

    // Adds to target every key element of shipped's sections (the root's children) that the
    // target's section of the same name lacks, and a whole section the target lacks. The
    // target is rewritten (atomically) only when something was added. Returns the keys added
    // as "Section/Key"; a file that cannot be read or written: error set, target untouched.
    static QStringList AddMissingKeys(const QString& shippedFile, const QString& targetFile,
                                      QString* error);

    // The command-line form: updates the working folder from shippedDir (and helpDir), prints
    // what it did and returns the process exit code (0 when everything was done).
    static int RunCommand(const QString& shippedDir, const QString& helpDir = {});
};

#endif
