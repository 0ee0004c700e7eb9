/*
 * Brings a profile folder up to the shipped one while keeping what the user changed. Update lists
 * the shipped and help files and treats each by its kind: missing files are copied, files nobody
 * edits are refreshed when they differ, and files with settings gain only the entries they lack.
 * AddMissingKeys does the last for key-value files: ReadLayout finds the positions of sections and
 * keys, and the new text is inserted there without rewriting the rest. RunCommand runs the update
 * on the current folder and prints the result.
 */
#include "app/ProfileUpdate.h"

#include "app/DataElementOptionUpdate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QXmlStreamReader>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

// Files shipped read-only in spirit: the program never writes them and users have no reason to.
bool IsNeverEdited(const QString& relative)
{
    // Update puts the help files under "help/", so the prefix covers all of them; the other names
    // are relative to the profile folder, with forward slashes.
    return relative == QLatin1String("QNUIStrings.xml") || relative.endsWith(QLatin1String(".xsd")) ||
           relative.startsWith(QLatin1String("help/"));
}

bool IsKeyValueFile(const QString& relative)
{
    // Compares the whole relative path, so a file of the same name in a subfolder is not meant.
    return relative == QLatin1String("QNConfiguration.xml") || relative == QLatin1String("QNUser.xml");
}

// SHA-256 of the content; a file that cannot be opened gives an empty array, which never equals
// the digest of a readable one.
QByteArray Digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

// Copies atomically: a temporary file in the target folder, then the rename.
bool CopyAtomically(const QString& from, const QString& to, QString* error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        return false;
    }
    // QSaveFile does not create folders, so a file in a new subfolder needs its path made first.
    QDir().mkpath(QFileInfo(to).absolutePath());
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(to, out.errorString());
        return false;
    }
    // Comes after the commit, because only then does the new file stand under its final name.
    QFile::setPermissions(to, in.permissions());
    return true;
}

} // namespace

namespace {

// One element of a key-value file as it stands in the text.
struct KeyText {
    QString section;
    QString key;
    QString raw;  // from "<" of the start tag to ">" of the end tag
};

// The layout of a key-value file: its keys with their text, and where each section ends.
struct FileLayout {
    QString root;
    QList<KeyText> keys;
    QList<QString> sections;            // in order
    QHash<QString, int> sectionEnd;      // start of "</Section>", or of "<Section/>"
    QHash<QString, bool> sectionEmpty;   // written as "<Section/>"
    QHash<QString, int> sectionStart;    // start of the section's start tag
    int rootEnd = -1;                    // start of "</Root>"
};

// Reads the whole file and records where its elements stand in the text. Elements are told apart
// by depth alone: 1 is the root, 2 a section, 3 a key. Anything deeper is carried along inside its
// key's raw text.
bool ReadLayout(const QString& path, QString* text, FileLayout* layout, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    *text = QString::fromUtf8(f.readAll());
    // The reader's offsets may run a character ahead of a token, so each position is found
    // in the text near the offset.
    QXmlStreamReader xml(*text);
    // A stack: a start tag pushes its position and the end tag takes it off, so its size is the
    // depth of the current element.
    QList<int> starts;  // start of the open elements' start tags
    QString section;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType type = xml.readNext();
        const int offset = int(xml.characterOffset());
        if (type == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            const int start = text->lastIndexOf(QLatin1Char('<') + name, offset);
            starts.push_back(start);
            const int depth = int(starts.size());
            if (depth == 1) {
                layout->root = name;
            } else if (depth == 2) {
                section = name;
                // A section that occurs twice keeps the place of its first occurrence, while the
                // keys of both are listed under the one name.
                if (!layout->sectionStart.contains(name)) {
                    layout->sections << name;
                    layout->sectionStart[name] = start;
                }
            }
        } else if (type == QXmlStreamReader::EndElement) {
            if (starts.isEmpty())
                break;
            const QString name = xml.name().toString();
            // Taken before the pop, so that the element now closing is still counted.
            const int depth = int(starts.size());
            const int start = starts.takeLast();
            const int endTag = text->lastIndexOf(QStringLiteral("</") + name, offset);
            // The reader reports an end for "<A/>" too, though the text has no "</A" for it. In
            // "<B>1</B><A/>" the search for "</A" gives -1, less than A's start at 8, so A is
            // self-closed.
            const bool selfClosed = endTag < start;
            const int close = selfClosed ? start : endTag;
            // One past the '>', so the raw text of a key takes in its closing bracket.
            const int end = text->indexOf(QLatin1Char('>'), close) + 1;
            if (depth == 3) {
                // Only the element itself is kept; comments and blank lines between keys do not
                // belong to a key's text.
                layout->keys.append({section, name, text->mid(start, end - start)});
            } else if (depth == 2 && !layout->sectionEnd.contains(section)) {
                // Only the first occurrence is recorded, to match the start kept above.
                layout->sectionEmpty[section] = selfClosed;
                layout->sectionEnd[section] = close;
            } else if (depth == 1) {
                layout->rootEnd = close;
            }
        }
    }
    // Malformed XML also ends the loop, so a layout read only in part is refused here and never
    // used for edits.
    if (xml.hasError()) {
        *error = QStringLiteral("%1:%2:%3: %4")
                     .arg(path)
                     .arg(xml.lineNumber())
                     .arg(xml.columnNumber())
                     .arg(xml.errorString());
        return false;
    }
    if (layout->root.isEmpty() || layout->rootEnd < 0) {
        *error = QStringLiteral("%1: no root element").arg(path);
        return false;
    }
    return true;
}

} // namespace

// Adds the sections and keys the target lacks and returns them as "Section/Key", or just "Section"
// for one shipped without keys. Keys already there are not compared by value, so the user's
// settings stand. On failure the list is empty and the error set.
QStringList ProfileUpdate::AddMissingKeys(const QString& shippedFile, const QString& targetFile,
                                          QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    error->clear();

    QString shippedText;
    QString targetText;
    FileLayout shipped;
    FileLayout target;
    if (!ReadLayout(shippedFile, &shippedText, &shipped, error) ||
        !ReadLayout(targetFile, &targetText, &target, error))
        return {};
    // Different root names mean a different kind of file, whose sections must not be mixed in.
    if (target.root != shipped.root) {
        *error = QStringLiteral("%1 is not a %2 file").arg(targetFile, shipped.root);
        return {};
    }

    // The section is part of the name, so the same key in two sections counts as two.
    QSet<QString> present;
    for (const KeyText& k : target.keys)
        present.insert(k.section + QLatin1Char('/') + k.key);

    // Insertions by position in the target text; applied from the end so positions hold.
    QMap<int, QString> inserts;
    QMap<int, int> replaced;  // position -> length replaced (a self-closed section)
    QStringList added;
    for (const QString& section : shipped.sections) {
        QString lines;
        for (const KeyText& k : shipped.keys) {
            if (k.section != section || present.contains(section + QLatin1Char('/') + k.key))
                continue;
            // Marked at once, so a key that the shipped file holds twice is added only once.
            present.insert(section + QLatin1Char('/') + k.key);
            lines += QStringLiteral("    ") + k.raw + QLatin1Char('\n');
            added << section + QLatin1Char('/') + k.key;
        }
        if (!target.sectionStart.contains(section)) {
            // All missing sections go to the same place before the root's end tag; += strings them
            // together in shipped order, where = would keep only the last.
            inserts[target.rootEnd] += QStringLiteral("  <%1>\n").arg(section) + lines +
                                       QStringLiteral("  </%1>\n").arg(section);
            // A section without keys has added nothing to the list yet. Without its name there,
            // the list could stay empty and the new section would not be written.
            if (lines.isEmpty())
                added << section;
            continue;
        }
        if (lines.isEmpty())
            continue;
        // In an open section this is the "<" of the end tag, after its indent of two spaces. Those
        // two and the two that mid(2) leaves give the first new key its indent of four.
        const int at = target.sectionEnd[section];
        if (target.sectionEmpty[section]) {
            // The whole self-closed tag is replaced by an open one with keys: for "<A/>" at
            // position 40 the '>' is at 43, so the length is 43 - 40 + 1 = 4.
            const int length = targetText.indexOf(QLatin1Char('>'), at) - at + 1;
            replaced[at] = length;
            inserts[at] = QStringLiteral("<%1>\n").arg(section) + lines + QStringLiteral("  </%1>").arg(section);
        } else {
            // Before the end tag, whose line is indented by two: "<A/>\n    <B/>\n  ".
            inserts[at] = lines.mid(2) + QStringLiteral("  ");
        }
    }
    // A file that lacks nothing is not written at all.
    if (added.isEmpty())
        return added;

    // Runs from the highest position down, so each change leaves the positions still to come
    // valid. A position without an entry in replaced has length 0, a plain insertion.
    for (auto it = inserts.end(); it != inserts.begin();) {
        --it;
        targetText.replace(it.key(), replaced.value(it.key(), 0), it.value());
    }

    QSaveFile out(targetFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(targetText.toUtf8()) < 0 || !out.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(targetFile, out.errorString());
        // Nothing was stored, so the keys gathered above are not reported as added.
        return {};
    }
    return added;
}

// A file that fails adds an error and the loop goes on with the next, so one run can both change
// files and report errors. Running it again picks up what is still missing.
ProfileUpdate::Result ProfileUpdate::Update(const QString& shippedDir, const QString& profileDir,
                                            const QString& helpDir)
{
    Result result;
    const QDir shipped(shippedDir);
    const QDir profile(profileDir);
    if (!shipped.exists()) {
        result.errors << QStringLiteral("no shipped profile at %1").arg(shippedDir);
        return result;
    }

    // (source file, name in the profile)
    QList<QPair<QString, QString>> files;
    QDirIterator it(shippedDir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        files.append({from, shipped.relativeFilePath(from)});
    }
    // The help folder is optional: an empty or absent path just leaves its files out.
    if (!helpDir.isEmpty() && QDir(helpDir).exists()) {
        QDirIterator help(helpDir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (help.hasNext()) {
            const QString from = help.next();
            files.append({from, QStringLiteral("help/") + QDir(helpDir).relativeFilePath(from)});
        }
    }

    // An existing file that fits none of the kinds below is left as it stands.
    for (const auto& [from, relative] : files) {
        const QString to = profile.filePath(relative);
        QString error;
        // Only existence counts, so a shipped file that was deleted from the profile comes back.
        if (!QFileInfo::exists(to)) {
            if (CopyAtomically(from, to, &error))
                result.copied << relative;
            else
                result.errors << error;
        } else if (IsNeverEdited(relative)) {
            // Compares content rather than dates, so files that are already the same are neither
            // written nor reported.
            if (Digest(from) == Digest(to))
                continue;
            if (CopyAtomically(from, to, &error))
                result.refreshed << relative;
            else
                result.errors << error;
        } else if (IsKeyValueFile(relative)) {
            const QStringList keys = AddMissingKeys(from, to, &error);
            if (!error.isEmpty())
                result.errors << error;
            // The file's name goes in front, as in "QNUser.xml: Section/Key", since the results of
            // all files share one list.
            for (const QString& k : keys)
                result.keysAdded << relative + QStringLiteral(": ") + k;
        } else if (relative == QLatin1String("QNDataElements.xml")) {
            // Only its file formats: the rest of it is the user's.
            const QStringList formats = DataElementOptionUpdate::AddMissingFormats(from, to, &error);
            if (!error.isEmpty())
                result.errors << error;
            for (const QString& f : formats)
                result.keysAdded << relative + QStringLiteral(": ") + f;
        }
    }
    return result;
}

int ProfileUpdate::RunCommand(const QString& shippedDir, const QString& helpDir)
{
    // The profile is the current folder, so the program has to be started in it or change to it
    // first.
    const Result r = Update(shippedDir, QDir::currentPath(), helpDir);
    QTextStream out(stdout);
    // Errors go to their own stream, which leaves only the changes made on standard output.
    QTextStream err(stderr);
    for (const QString& f : r.copied)
        out << "profile: added " << f << "\n";
    for (const QString& f : r.refreshed)
        out << "profile: refreshed " << f << "\n";
    for (const QString& k : r.keysAdded)
        out << "profile: new setting " << k << "\n";
    for (const QString& e : r.errors)
        err << "profile: " << e << "\n";
    // The value suits a process exit code: 0 for success, 1 otherwise.
    return r.Ok() ? 0 : 1;
}
