#ifndef QN_UI_QNPROGRAMCHOOSER_H
#define QN_UI_QNPROGRAMCHOOSER_H

#include "system/QNScopedHandler.h"

#include <QString>

#include <functional>

class QWidget;

// The one road to the dialog that picks a program to open pictures with: one existing file
// that may be run; the working folder is never changed. Tests answer it:
//     QNProgramChooser::ScopedHandler answer([&](QWidget*, const QString& filterName) {
//         return QString("/usr/bin/gimp");   // an empty text is a cancel
//     });
// Handlers run on the user-interface thread only.
class QNProgramChooser {
public:
    // (owner or null, the name of the dialog's file filter) -> the chosen program or empty.
    using Handler = std::function<QString(QWidget* parent, const QString& filterName)>;

    // The chosen program's full path, or the empty text when the user cancelled.
    static QString Choose(QWidget* parent, const QString& filterName);

    // Installs a handler (an empty one brings the dialog back); returns the previous one.
    static Handler SetHandler(Handler handler);

    using ScopedHandler = QNScopedHandler<QNProgramChooser>;
};

#endif
