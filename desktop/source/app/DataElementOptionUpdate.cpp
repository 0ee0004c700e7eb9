/*
 * Adds shipped file formats to a profile's data-element file by editing its text, so that the rest
 * of the file keeps its layout. ReadOptions parses each file and notes where every format option
 * stands in the text; AddMissingFormats compares the two lists, gathers edits by position and
 * writes the result once. The positions hold only for the text as it was read, which is why the
 * edits are gathered first and applied from the end.
 */
#include "app/DataElementOptionUpdate.h"

#include <QFile>
#include <QList>
#include <QMap>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>

namespace {

constexpr const char* FormatType = "MetadataTechnicalFormat";

// Extension lists of format options as earlier versions shipped them: a profile that still
// holds one has not changed it, and gets the list shipped now.
struct EarlierList {
    const char* value;
    const char* extraData;
};
const EarlierList kEarlierLists[] = {{"image/jpeg", "jpeg;jpe"}};

struct OptionText {
    QString code;
    QString value;
    QString extraData;
    QString raw;   // from "<Option" to its "/>"
    int start = 0; // in the file's text
    int end = 0;
};

// Appends the format options in file order, wherever they are nested. On false the error is set,
// and the list may already hold the options met before the failure.
bool ReadOptions(const QString& path, QString* text, QList<OptionText>* options, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, f.errorString());
        return false;
    }
    *text = QString::fromUtf8(f.readAll());
    QXmlStreamReader xml(*text);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("Option"))
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (a.value(QLatin1String("Type")) != QLatin1String(FormatType))
            continue;
        OptionText o;
        o.code = a.value(QLatin1String("DBCode")).toString();
        o.value = a.value(QLatin1String("XMLValue")).toString();
        o.extraData = a.value(QLatin1String("ExtraData")).toString();
        // The reader's offset may run ahead of the token: the tag is found in the text near it.
        o.start = text->lastIndexOf(QLatin1String("<Option"), int(xml.characterOffset()));
        // One past the '>', so that end - start is the tag's length. A '>' that is not found gives
        // -1 + 1 = 0, which the next check catches.
        o.end = text->indexOf(QLatin1Char('>'), o.start) + 1;
        if (o.start < 0 || o.end <= 0) {
            *error = QStringLiteral("%1: an option that cannot be placed").arg(path);
            return false;
        }
        o.raw = text->mid(o.start, o.end - o.start);
        options->append(o);
    }
    // The loop also ends when the reader meets malformed XML, so only this check tells an error
    // from the end of the file.
    if (xml.hasError()) {
        *error = QStringLiteral("%1:%2:%3: %4").arg(path).arg(xml.lineNumber()).arg(xml.columnNumber()).arg(xml.errorString());
        return false;
    }
    return true;
}

} // namespace

QStringList DataElementOptionUpdate::AddMissingFormats(const QString& shippedFile, const QString& targetFile, QString* error)
{
    QString ignored;
    if (!error)
        error = &ignored;
    error->clear();
    QString shippedText;
    QString targetText;
    QList<OptionText> shipped;
    QList<OptionText> target;
    if (!ReadOptions(shippedFile, &shippedText, &shipped, error) || !ReadOptions(targetFile, &targetText, &target, error))
        return {};
    // New options go after the last format option, so without one there is no place for them.
    if (target.isEmpty()) {
        *error = QStringLiteral("%1 holds no file formats").arg(targetFile);
        return {};
    }

    QSet<QString> codes;
    QSet<QString> values;
    for (const OptionText& o : target) {
        codes.insert(o.code);
        values.insert(o.value);
    }
    QStringList done;
    // Replacements by position, applied from the end so that positions hold.
    QMap<int, QPair<int, QString>> edits;
    QString added;
    for (const OptionText& s : shipped) {
        // A match of either the code or the value counts as present. A shipped format whose code
        // the profile already uses for another value is therefore left out, and codes stay unique.
        if (codes.contains(s.code) || values.contains(s.value))
            continue;
        added += QStringLiteral("\n    ") + s.raw;
        done << QStringLiteral("%1/%2").arg(QLatin1String(FormatType), s.value);
    }
    // Length 0 replaces nothing: the new options are inserted just after the last format's tag, in
    // shipped order.
    if (!added.isEmpty())
        edits[target.last().end] = {0, added};
    for (const OptionText& t : target)
        for (const EarlierList& earlier : kEarlierLists) {
            if (t.value != QLatin1String(earlier.value) || t.extraData != QLatin1String(earlier.extraData))
                continue;
            for (const OptionText& s : shipped) {
                // Needs a shipped option of the same value with a different list; otherwise there
                // is nothing to bring forward.
                if (s.value != t.value || s.extraData == t.extraData)
                    continue;
                // Looks for the attribute exactly as written here, with double quotes; in another
                // spelling it is not found and the option stays as it is.
                const QString from = QStringLiteral("ExtraData=\"%1\"").arg(t.extraData);
                const int at = targetText.indexOf(from, t.start);
                // A match beyond the tag's end belongs to a later option and must not be changed.
                if (at < 0 || at > t.end)
                    continue;
                edits[at] = {int(from.size()), QStringLiteral("ExtraData=\"%1\"").arg(s.extraData)};
                done << QStringLiteral("%1/%2 extensions").arg(QLatin1String(FormatType), t.value);
            }
        }
    // Nothing to do is not an error: the list is empty, the error is empty and the file is not
    // written.
    if (done.isEmpty())
        return done;
    // Walks the map backwards, from the highest position down. Done forwards, a list that grew by
    // 5 characters would put every later position 5 characters off.
    for (auto it = edits.end(); it != edits.begin();) {
        --it;
        targetText.replace(it.key(), it.value().first, it.value().second);
    }
    // The target keeps its old content until commit succeeds, so a failed write loses nothing.
    QSaveFile out(targetFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(targetText.toUtf8()) < 0 || !out.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(targetFile, out.errorString());
        return {};
    }
    return done;
}
