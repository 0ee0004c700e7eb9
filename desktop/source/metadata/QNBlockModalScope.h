#ifndef QN_UI_QNBLOCKMODALSCOPE_H
#define QN_UI_QNBLOCKMODALSCOPE_H

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QNMetadataBlock;

// Marks a modal loop that a handler of the metadata pane runs: a question box, a dialog, a
// menu. Events keep arriving while it is open, and one of them may ask the explorer to show the
// tray's selection again, which deletes the blocks of the last one. So the explorer waits while
// any scope is open (WhenClosed) and refreshes once the last one has closed and the handler
// that opened it has returned.
//
// The scope also watches the block whose handler opened it: Gone() tells the handler, after
// the loop, that the block or its window went away meanwhile (the program is closing), so that
// it touches neither.
//
//     QNBlockModalScope scope(this);
//     const bool yes = QNPrompt::AskYesNo(Window(), text);
//     if (scope.Gone())
//         return;
//
// User-interface thread only.
class QNBlockModalScope {
public:
    explicit QNBlockModalScope(QNMetadataBlock* block = nullptr);
    ~QNBlockModalScope();
    QNBlockModalScope(const QNBlockModalScope&) = delete;
    QNBlockModalScope& operator=(const QNBlockModalScope&) = delete;

    // The watched block was deleted, or the window it had when the scope opened was destroyed
    // (also when the block has been shown again in a new one: the old controls are gone).
    bool Gone() const;

    // Whether any scope is open now.
    static bool IsAnyOpen();
    // Runs action through context's event loop once no scope is open (queued at once when none
    // is). One action per context is kept: a later one replaces it. Dropped when context is
    // deleted before it runs.
    static void WhenClosed(QObject* context, std::function<void()> action);

private:
    QPointer<QObject> m_watched;
    QNMetadataBlock* m_block;
    QPointer<QWidget> m_window;
    bool m_hadWindow;
};

#endif
