#include "text/TextConversion.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

namespace {

// The source up to its first NUL.
std::string UpToNul(std::string text)
{
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

QString UpToNul(QString text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

// Keeps at most MaxConvertedLength UTF-16 units without ending on the first half of a pair.
QString Bounded(QString text)
{
    if (text.size() <= MaxConvertedLength)
        return text;
    qsizetype keep = MaxConvertedLength;
    if (text[keep - 1].isHighSurrogate() && text[keep].isLowSurrogate())
        --keep;
    text.truncate(keep);
    return text;
}

// Keeps at most MaxConvertedLength bytes, ending before a UTF-8 sequence that does not fit.
std::string Bounded(std::string bytes)
{
    if (bytes.size() <= static_cast<std::size_t>(MaxConvertedLength))
        return bytes;
    std::size_t keep = MaxConvertedLength;
    // Continuation bytes are 10xxxxxx: step back to the lead byte of the cut sequence.
    while (keep > 0 && (static_cast<unsigned char>(bytes[keep]) & 0xC0) == 0x80)
        --keep;
    bytes.resize(keep);
    return bytes;
}

} // namespace

QString ToWideString(std::string utf8)
{
    const std::string source = UpToNul(std::move(utf8));
    return Bounded(QString::fromUtf8(source.data(), static_cast<qsizetype>(source.size())));
}

QString ToWideStringFromChars(const char* utf8)
{
    if (!utf8)
        return QString();
    return Bounded(QString::fromUtf8(utf8, static_cast<qsizetype>(std::strlen(utf8))));
}

std::string ToUtf8String(QString text)
{
    const QByteArray bytes = UpToNul(std::move(text)).toUtf8();
    return Bounded(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString ToWideStringAnsi(std::string path)
{
    const std::string source = UpToNul(std::move(path));
    return QFile::decodeName(QByteArray(source.data(), static_cast<qsizetype>(source.size())));
}

std::string ToAnsiString(QString path)
{
    const QByteArray bytes = QFile::encodeName(UpToNul(std::move(path)));
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
