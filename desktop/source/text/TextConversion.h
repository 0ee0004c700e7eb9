#ifndef QN_UI_TEXTCONVERSION_H
#define QN_UI_TEXTCONVERSION_H

#include <QString>

#include <string>

// The core, the database and the XML stores keep text as UTF-8 byte strings; windows show
// QString. File and folder paths on their way to or from the file system use the system's
// local 8-bit encoding (UTF-8 on this platform, but paths go through QFile's name codec so
// that they match what Qt's own file classes use).
//
//     label->setText(ToWideString(labels.GetLabel("UIDialogError")));
//     record->SetCamera(ToUtf8String(edit->text()));
//     std::string folder = ToAnsiString(QFileDialog::getExistingDirectory(...));
//
// Every conversion reads its source up to the first NUL. Invalid UTF-8 becomes U+FFFD; a
// lone surrogate becomes a replacement character.
//
// Texts of the core pass through a bounded buffer: ToWideString and ToWideStringFromChars
// give at most MaxConvertedLength UTF-16 units, ToUtf8String at most MaxConvertedLength
// bytes. A longer text is cut before the first character that does not fit whole: a
// surrogate pair or a UTF-8 sequence is never split. The path conversions are not bounded:
// a shortened path would name another file, and the file system has its own limit.
constexpr int MaxConvertedLength = 4999;

QString ToWideString(std::string utf8);
// A null pointer gives the empty text.
QString ToWideStringFromChars(const char* utf8);
std::string ToUtf8String(QString text);

QString ToWideStringAnsi(std::string path);
std::string ToAnsiString(QString path);

#endif
