#ifndef QN_UI_DATAELEMENTOPTIONUPDATE_H
#define QN_UI_DATAELEMENTOPTIONUPDATE_H

#include <QString>
#include <QStringList>

// Brings the file formats of a profile's data-element file forward: the options of
// "MetadataTechnicalFormat" that the shipped file has and the profile's lacks (by code and by
// value) are added after the profile's last format option, as they stand in the shipped file;
// an extension list the profile still holds as an earlier version shipped it takes the
// shipped list ("jpeg;jpe" gains "jfif"). Nothing else of the file changes: options, labels
// and flags the user set stay as they are. The file is rewritten atomically, and only when
// something was added.
class DataElementOptionUpdate {
public:
    // Returns what was done as "MetadataTechnicalFormat/<value>"; a file that cannot be read
    // or written: error set, target untouched.
    static QStringList AddMissingFormats(const QString& shippedFile, const QString& targetFile, QString* error);
};

#endif
