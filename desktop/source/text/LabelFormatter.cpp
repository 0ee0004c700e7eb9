/*
 * Walks the text once, copies plain characters and puts the next value in place of each conversion
 * that ConversionLength recognises; the values are not checked against the conversion's letter.
 */
#include "text/LabelFormatter.h"

namespace {

bool IsConversionLetter(QChar c)
{
    return QStringLiteral("diouxXeEfFgGcs").contains(c);
}

// Length of the conversion starting at text[from] ("%..."), or 0 when none starts there.
int ConversionLength(const QString& text, int from)
{
    int i = from + 1;
    const int n = text.size();
    // A blank is a flag too, so the "% d" in "50% done" is a conversion of length 3 and takes a
    // value.
    while (i < n && QStringLiteral("-+ #0").contains(text[i]))
        ++i;
    while (i < n && text[i].isDigit())
        ++i;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit())
            ++i;
    }
    while (i < n && QStringLiteral("hlLqjzt").contains(text[i]))
        ++i;
    if (i < n && IsConversionLetter(text[i]))
        return i - from + 1;
    return 0;
}

} // namespace

QString LabelFormatter::Format(const QString& text, const QStringList& values)
{
    QString out;
    out.reserve(text.size() + 16);
    int next = 0;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        if (text[i] != QLatin1Char('%')) {
            out += text[i];
            continue;
        }
        if (i + 1 < n && text[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        const int length = ConversionLength(text, i);
        if (length == 0) {
            out += text[i];
            continue;
        }
        if (next < values.size())
            out += values[next++];
        else
            out += text.mid(i, length);
        // The loop's own ++i steps over the last character: for "%5.2f" at 0 the length is 5, i
        // becomes 4 and then 5.
        i += length - 1;
    }
    return out;
}
