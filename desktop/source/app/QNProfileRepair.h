#ifndef QN_APP_QNPROFILEREPAIR_H
#define QN_APP_QNPROFILEREPAIR_H

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// What a damaged profile file still says, carried into the shipped copy that replaces it. A
// file cut short (a crash while an editor wrote it, a full disk) is read up to the damage:
// - the configuration and user files keep every value whose element was read whole; the
//   keys after the damage take the shipped values;
// - the data-element file keeps the Active and Search choices of the categories and fields
//   read whole (the first-run wizard's and the settings' choices), and the content languages
//   (which are on, and those the catalogue added) as far as they were read.
// Read() looks at the damaged file before it is replaced; Keep() then works on the shipped
// copy put in its place and returns what the user is told about it.
class QNProfileRepair {
public:
    // Whether the file of that name gets its readable values kept.
    static bool Keeps(const std::string& fileName);

    // Reads what can be read of the damaged file (nothing when it cannot be opened).
    static QNProfileRepair Read(const std::string& damagedFile);

    // The configuration's keys that decide where the catalogue, its backups and the pictures
    // are: without them a shipped copy would put an empty catalogue where the user's backups
    // are. Empty when the file is no configuration or all of them were read.
    QStringList MissingPlaceKeys() const;

    // Carries the values into the shipped copy now at file (written atomically, the shipped
    // copy stays when anything fails) and returns the sentences that say what was kept and
    // what took the shipped values. defaultLocale: the configuration's default content
    // language, kept on when the damaged file's languages could not all be read.
    QString Keep(const std::string& file, const std::string& shippedFile, const std::string& defaultLocale) const;

private:
    struct EntryChoice {
        std::string type;  // "Category" or "Field"
        std::string category;
        std::string label;
        bool active = false;
        bool search = false;
    };
    struct LanguageChoice {
        int dbCode = 0;
        std::string locale;
        bool uiSupport = false;
        bool active = false;
    };

    QString KeepValues(const std::string& file, const std::string& shippedFile) const;
    QString KeepChoices(const std::string& file, const std::string& defaultLocale) const;

    std::string m_name;          // the file's name
    QString m_readable;          // key-value files: the part read whole, closed as a document
    QStringList m_keys;          // key-value files: "Section/Key" read whole
    std::vector<EntryChoice> m_entries;
    std::vector<LanguageChoice> m_languages;
    bool m_languagesWhole = false; // the languages' section was read to its end
};

#endif
