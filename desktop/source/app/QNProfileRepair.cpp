/*
 * Reads a damaged XML profile file as far as it parses and carries what it found into the shipped
 * copy that takes its place. Read runs on the damaged file first and fills the object; Keep later
 * picks one of two ways by the name stored then. Configuration and user files are carried as text,
 * closed into a document, filled up with shipped keys, tried and renamed over the copy. The
 * data-element file is carried as single choices set on the loaded copy, which is then saved.
 */
#include "app/QNProfileRepair.h"

#include "app/ProfileUpdate.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesUserFile.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Profile files are a few dozen KB; anything past this is not read.
constexpr qint64 MaxReadBytes = 16 << 20;

const char* const DataElementFile = "QNDataElements.xml";
const char* const ConfigurationFile = "QNConfiguration.xml";
const char* const UserFile = "QNUser.xml";

bool IsKeyValueFile(const std::string& name) { return name == ConfigurationFile || name == UserFile; }

// Only the exact text "true" counts: a missing attribute, "1" or "True" all read as false.
bool Flag(const QXmlStreamAttributes& attributes, const char* name)
{
    return attributes.value(QLatin1String(name)) == QLatin1String("true");
}

std::string Text(const QXmlStreamAttributes& attributes, const char* name)
{
    return attributes.value(QLatin1String(name)).toString().toStdString();
}

// The end of the token just read: the reader's offset may run a character ahead of it.
int AfterTag(const QString& text, qint64 offset)
{
    // With a tag ending at index 9, offsets 10 and 11 both search back to 9 and give 10, as long
    // as no other ">" lies between. Without any ">" the result is -1 + 1 = 0, which Read does not
    // take as a cut.
    return int(text.lastIndexOf(QLatin1Char('>'), int(std::min<qint64>(offset, text.size() - 1)))) + 1;
}

} // namespace

bool QNProfileRepair::Keeps(const std::string& fileName)
{
    const std::string name = fs::path(fileName).filename().string();
    return name == DataElementFile || IsKeyValueFile(name);
}

// Walks the tokens until the reader reports an error, as it does where a file breaks off, and
// keeps what was gathered before. The list of open elements gives the depth: root 1, section 2,
// key or entry 3. A file that cannot be opened gives an object with only the name, for which Keep
// says that nothing could be read.
QNProfileRepair QNProfileRepair::Read(const std::string& damagedFile)
{
    QNProfileRepair repair;
    repair.m_name = fs::path(damagedFile).filename().string();
    QFile file(QString::fromStdString(damagedFile));
    if (!Keeps(repair.m_name) || !file.open(QIODevice::ReadOnly))
        return repair;
    const QString text = QString::fromUtf8(file.read(MaxReadBytes));
    QXmlStreamReader xml(text);
    QStringList open;      // the elements open now, the root first
    int cut = -1;          // the end of the last whole key, section or root start tag
    QStringList openAtCut;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType type = xml.readNext();
        if (xml.hasError())
            break;
        if (type == QXmlStreamReader::StartElement) {
            open << xml.name().toString();
            if (repair.m_name == DataElementFile) {
                const QXmlStreamAttributes a = xml.attributes();
                // The choices stand in attributes, so an entry counts once its start tag was read,
                // even when the damage follows right after it.
                if (open.size() == 3 && open[1] == QLatin1String("Metadata") && xml.name() == QLatin1String("Entry"))
                    repair.m_entries.push_back({Text(a, "Type"), Text(a, "Category"), Text(a, "Label"),
                                                Flag(a, "Active"), Flag(a, "Search")});
                else if (open.size() == 3 && open[1] == QLatin1String("Languages") &&
                         xml.name() == QLatin1String("Language"))
                    repair.m_languages.push_back({a.value(QLatin1String("DBCode")).toInt(), Text(a, "Locale"),
                                                  Flag(a, "UISupport"), Flag(a, "Active")});
            } else if (open.size() <= 2) {
                // The root and the sections move the cut at their start tag. A key does not, so
                // one whose value breaks off lies behind the cut and is filled in from the shipped
                // file.
                cut = AfterTag(text, xml.characterOffset());
                openAtCut = open;
            }
        } else if (type == QXmlStreamReader::EndElement) {
            if (open.isEmpty())
                break;
            // After this the list holds only the parents: size 2 means that a key has ended, 1 a
            // section, 0 the root.
            const QString name = open.takeLast();
            if (repair.m_name == DataElementFile) {
                if (open.size() == 1 && name == QLatin1String("Languages"))
                    repair.m_languagesWhole = true;
            } else if (open.size() <= 2) {
                if (open.size() == 2)
                    repair.m_keys << open[1] + QLatin1Char('/') + name;
                cut = AfterTag(text, xml.characterOffset());
                openAtCut = open;
            }
        }
    }
    // If the text breaks off inside the second key of section Strings, the cut lies after the
    // first key, with the root and Strings open: the end tag of Strings is added, then the root's.
    // After a section's own end tag only the root is left to close.
    if (cut > 0 && !openAtCut.isEmpty()) {
        // What was read whole, closed as a document: the shipped keys are added to it.
        QString readable = text.left(cut);
        if (openAtCut.size() == 2)
            readable += QStringLiteral("\n  </%1>").arg(openAtCut[1]);
        readable += QStringLiteral("\n</%1>\n").arg(openAtCut[0]);
        repair.m_readable = readable;
    }
    return repair;
}

// A key counts as read by its end tag, even with an empty value. A configuration that could not be
// opened reports all four keys.
QStringList QNProfileRepair::MissingPlaceKeys() const
{
    QStringList missing;
    if (m_name != ConfigurationFile)
        return missing;
    for (const char* key : {"Strings/DatabasePath", "Strings/BackupPath1", "Strings/BackupPath2", "Strings/RepositoryPath"})
        if (!m_keys.contains(QLatin1String(key)))
            missing << QString::fromLatin1(key);
    return missing;
}

QString QNProfileRepair::Keep(const std::string& file, const std::string& shippedFile,
                              const std::string& defaultLocale) const
{
    if (m_name == DataElementFile)
        return KeepChoices(file, defaultLocale);
    if (IsKeyValueFile(m_name))
        return KeepValues(file, shippedFile);
    return {};
}

// The work is done on a side file, and the first failure makes the later steps skip. Only the
// final rename touches file, so the shipped copy there stays complete until then.
QString QNProfileRepair::KeepValues(const std::string& file, const std::string& shippedFile) const
{
    if (m_readable.isEmpty() || m_keys.isEmpty())
        return QStringLiteral("Nothing could be read from the damaged file: every setting in it has the shipped value.");
    // Beside the file, so that its grammar is found when it is tried.
    const QString kept = QString::fromStdString(file) + QStringLiteral(".kept");
    QString failure;
    {
        QSaveFile out(kept);
        if (!out.open(QIODevice::WriteOnly) || out.write(m_readable.toUtf8()) < 0 || !out.commit())
            failure = out.errorString();
    }
    QStringList shipped;
    if (failure.isEmpty())
        shipped = ProfileUpdate::AddMissingKeys(QString::fromStdString(shippedFile), kept, &failure);
    // The profile was set up: a put-back configuration does not run the first-run wizard again,
    // whose choices would replace the user's.
    bool firstRunKept = false;
    // A FirstRun that was not read whole has just come from the shipped file, and only that one is
    // changed. One that was read keeps its own value.
    if (failure.isEmpty() && m_name == ConfigurationFile && !m_keys.contains(QStringLiteral("Booleans/FirstRun"))) {
        QFile in(kept);
        QString text;
        if (in.open(QIODevice::ReadOnly))
            text = QString::fromUtf8(in.readAll());
        in.close();
        const QString on = QStringLiteral("<FirstRun>true</FirstRun>");
        if (text.contains(on)) {
            text.replace(on, QStringLiteral("<FirstRun>false</FirstRun>"));
            QSaveFile out(kept);
            if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
                failure = out.errorString();
            firstRunKept = true;
        }
    }
    if (failure.isEmpty()) {
        // Read as the start will read it: a value of the wrong kind fails here, not there.
        try {
            if (m_name == ConfigurationFile) {
                // Built only to see whether the constructor accepts the file; a QNException from
                // it counts as a failure, and the shipped copy stays.
                XercesConfigurationFile probe(kept.toStdString());
            } else {
                XercesUserFile probe(kept.toStdString());
            }
        } catch (const QNException& e) {
            failure = QString::fromStdString(e.GetMessage() + " " + e.GetDetail()).trimmed();
        }
    }
    std::error_code ec;
    if (failure.isEmpty()) {
        // Both names are in the same folder, so the rename replaces the shipped copy in one step,
        // with no half-written file in between.
        fs::rename(kept.toStdString(), file, ec);
        if (ec)
            failure = QString::fromStdString(ec.message());
    }
    if (!failure.isEmpty()) {
        fs::remove(kept.toStdString(), ec);
        return QStringLiteral("The settings of the damaged file could not be kept (%1): every setting has the "
                              "shipped value.")
            .arg(failure);
    }
    QString said = QStringLiteral("Kept from the damaged file: %1 settings.").arg(m_keys.size());
    if (!shipped.isEmpty())
        said += QStringLiteral(" Not readable in it, and now with the shipped value: %1.")
                    .arg(shipped.join(QStringLiteral(", ")));
    if (firstRunKept)
        said += QStringLiteral(" The first-run wizard is not shown again.");
    return said;
}

// The elements are loaded from the shipped copy, changed in place and saved once at the end, so a
// QNException on the way skips the Save. Entries the shipped copy does not know are passed over
// and not counted.
QString QNProfileRepair::KeepChoices(const std::string& file, const std::string& defaultLocale) const
{
    if (m_entries.empty() && m_languages.empty())
        return QStringLiteral("Nothing could be read from the damaged file: the fields and the content languages "
                              "are as shipped; choose them again in the settings.");
    int fields = 0;
    int languagesOn = 0;
    QString defaultKept;
    try {
        QN::XercesDataElementManager elements(file);
        for (const EntryChoice& c : m_entries) {
            QN::FieldDefinition* d = nullptr;
            if (c.type == "Category") {
                d = elements.CategoryByName(c.category);
                // The default category stands for "not found" here. Without this test the choices
                // of an unknown entry would land on the default one; the field lookup below
                // follows the same rule.
                if (d == elements.DefaultCategory())
                    d = nullptr;
            } else {
                d = elements.FieldByKey(c.category, c.label);
                if (d == elements.DefaultField())
                    d = nullptr;
            }
            if (!d)
                continue;
            ++fields;
            if (d->IsActive() != c.active)
                d->SetActive(c.active);
            if (d->IsSearch() != c.search)
                d->SetSearch(c.search);
        }
        for (const LanguageChoice& c : m_languages) {
            QN::LanguageDefinition* l = elements.LanguageByCode(c.dbCode);
            // A code the shipped copy lacks is added only when the damaged file had it on; one
            // that was off, or that AddLanguage refuses, is left out.
            if (l == elements.DefaultLanguage()) {
                // One the catalogue's descriptions brought in: it comes back.
                if (!c.active || !elements.AddLanguage(c.dbCode, c.locale, c.uiSupport))
                    continue;
                // Looked up again because l still points at the default language object, which
                // must not be switched.
                l = elements.LanguageByCode(c.dbCode);
            }
            // The same code with another locale is taken as a different language, and its shipped
            // state stays.
            if (l->GetLocale() != c.locale)
                continue;
            if (l->IsActive() != c.active)
                l->SetActive(c.active);
        }
        // The choice for the default language may lie behind the damage, so it is switched on
        // here, after the loop, even when the loop has just switched it off.
        if (!m_languagesWhole && !defaultLocale.empty()) {
            QN::LanguageDefinition* l = elements.LanguageByLocale(defaultLocale);
            if (l != elements.DefaultLanguage()) {
                if (!l->IsActive())
                    l->SetActive(true);
                defaultKept = QString::fromStdString(defaultLocale);
            }
        }
        // Counts the languages that are on in the shipped copy too, not only those the damaged
        // file named.
        for (QN::LanguageDefinition* l : elements.Languages())
            if (l->IsActive())
                ++languagesOn;
        elements.Save();
    } catch (const QNException& e) {
        return QStringLiteral("The choices of the damaged file could not be kept (%1): the fields and the content "
                              "languages are as shipped; choose them again in the settings.")
            .arg(QString::fromStdString(e.GetMessage() + " " + e.GetDetail()).trimmed());
    }
    QString said = QStringLiteral("Kept from the damaged file: the choices of %1 categories and fields").arg(fields);
    if (m_languagesWhole) {
        said += QStringLiteral(" and the content languages (%1 in use).").arg(languagesOn);
    } else {
        said += QStringLiteral(". The content languages could not all be read from it");
        if (!defaultKept.isEmpty())
            said += QStringLiteral(": the default language (%1) stays in use, the others are as read or as shipped")
                        .arg(defaultKept);
        said += QStringLiteral("; check them in the settings.");
    }
    return said;
}
