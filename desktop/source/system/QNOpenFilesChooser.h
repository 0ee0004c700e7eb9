#ifndef QN_UI_QNOPENFILESCHOOSER_H
#define QN_UI_QNOPENFILESCHOOSER_H

#include "system/QNScopedHandler.h"

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// The one road to the dialog that picks files to open (several at once), so that tests can
// answer it:
//     QNOpenFilesChooser::ScopedHandler answer([&](QWidget*, const QString& title,
//                                                  const QString& folder, const QString& filter) {
//         return QStringList{"/pictures/a.jpg"};   // an empty list is a cancel
//     });
// The filter is in the form "Label (*.a;*.b)|*.a;*.b|...||"; the dialog is given its labels.
// The working folder is never changed. Handlers run on the user-interface thread only.
class QNOpenFilesChooser {
public:
    using Handler = std::function<QStringList(QWidget* parent, const QString& title,
                                              const QString& folder, const QString& filter)>;

    static QStringList Choose(QWidget* parent, const QString& title, const QString& folder,
                              const QString& filter);

    // Where a chooser opens: the folder last used when it still exists, else the user's
    // pictures folder, else the home folder (never the working folder, which is the profile).
    static QString StartFolder(const QString& lastUsed);

    // Qt's form of such a filter: the labels joined by ";;" ("*.a;*.b" become "*.a *.b").
    static QString ToQtFilter(const QString& filter);

    static Handler SetHandler(Handler handler);

    using ScopedHandler = QNScopedHandler<QNOpenFilesChooser>;
};

#endif
