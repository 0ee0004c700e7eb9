#ifndef QN_UI_LABELFORMATTER_H
#define QN_UI_LABELFORMATTER_H

#include <QString>
#include <QStringList>

#include <string>

// Label texts come from a file that users and translators edit, so they are never handed to
// printf. Format puts the caller's values, already turned into text, in place of the text's
// conversions in order:
//     LabelFormatter::Format(LabelText(labels.GetLabel("UIBlockImageNumber")), {QString::number(id)})
// A conversion is "%", optional flags, width, precision and length, and one of the letters
// d i o u x X e E f F g G c s; "%%" is one percent sign. Conversions beyond the values given,
// and a "%" that starts no conversion, stay in the result as they stand; values beyond the
// conversions are dropped. So a label with a wrong conversion shows wrong text, never crashes.
class LabelFormatter {
public:
    static QString Format(const QString& text, const QStringList& values = {});
};

// A UTF-8 text of the core as window text.
inline QString LabelText(const std::string& utf8) { return QString::fromStdString(utf8); }

#endif
