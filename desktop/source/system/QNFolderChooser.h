#ifndef QN_UI_QNFOLDERCHOOSER_H
#define QN_UI_QNFOLDERCHOOSER_H

#include "system/QNScopedHandler.h"

#include <QString>

#include <functional>

class QWidget;

// The one road to the folder dialog (QNFolderDialog), so that tests can answer it:
//     QNFolderChooser::ScopedHandler answer([&](QWidget*, const QString& title) {
//         titles.push_back(title);
//         return QString("/media/volume");   // an empty text is a cancel
//     });
// Handlers run on the user-interface thread only.
class QNFolderChooser {
public:
    // (owner, title) -> the chosen folder, or the empty text when the user cancelled.
    using Handler = std::function<QString(QWidget* parent, const QString& title)>;

    // The chosen folder as a local path, or the empty text. A null parent gives the
    // application's main window as owner (the active window when there is none).
    static QString Choose(QWidget* parent, const QString& title);
    // The same, opening in startFolder when it is an existing folder (else as above). The
    // dialog's Return with an empty name field chooses nothing there: only a folder picked
    // or typed is taken.
    static QString Choose(QWidget* parent, const QString& title, const QString& startFolder);
    // The same with a question shown inside the dialog, above its folders, under the caption
    // title (a handler is given the question as its title).
    static QString Choose(QWidget* parent, const QString& title, const QString& startFolder,
                          const QString& question);
    // The folder the last Choose opened in (or would have, when a handler answered).
    static QString LastStartFolder();

    // The folder the dialog opens in: the one chosen last in this run (see
    // QNOpenFilesChooser::StartFolder for the fallbacks).
    static QString StartFolder();

    // Installs a handler (an empty one brings the dialog back); returns the previous one.
    static Handler SetHandler(Handler handler);

    using ScopedHandler = QNScopedHandler<QNFolderChooser>;
};

#endif
