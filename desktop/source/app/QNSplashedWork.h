#ifndef QN_APP_QNSPLASHEDWORK_H
#define QN_APP_QNSPLASHEDWORK_H

#include <QString>

#include <functional>

// Work of start-up and shutdown that no window may wait for (the check of the catalogue, the
// exit backup, waiting for the exit of an earlier run): it runs on a thread of its own while
// the splash with a progress line says what happens, and the window thread keeps handling
// events (input excluded) and adds the seconds gone to the line. What the work throws is
// thrown again here. Without a Qt application (tools) the work runs right here.
class QNSplashedWork {
public:
    static void Run(const QString& text, const std::function<void()>& work);
    // The label text for key, or the key when the label file cannot give it.
    static QString LabelOrKey(const char* key);
};

#endif
