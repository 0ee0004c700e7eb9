#ifndef QN_UI_QNPROGRESSWND_H
#define QN_UI_QNPROGRESSWND_H

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QProgressBar;

// The progress window of long operations: a text area above a bar, the percentage in the
// title ("%s [%d%%]"). It shows itself without taking the focus; BeginModal disables the
// windows below it until it goes away. Long loops call Step() and PumpMessages() after every
// item.
//     QNProgressWnd progress(frame, title);
//     progress.BeginModal(title);
//     progress.SetRange(0, int(images.size()), 1);
//     progress.SetText(text);
//     for (...) { ...; progress.Step(); progress.PumpMessages(); }
class QNProgressWnd : public QWidget {
    Q_OBJECT

public:
    // Control ids of the text area and the bar, and of the Cancel command.
    static constexpr int TextId = 11;
    static constexpr int BarId = 12;
    static constexpr int CancelCommand = 10;

    // A window over parent (over the main window when parent is null, a window of its own
    // while there is none), titled with title ("Progress" when empty), shown at once without
    // activation.
    explicit QNProgressWnd(QWidget* parent = nullptr, const QString& title = {},
                           bool smooth = false);
    ~QNProgressWnd() override;

    // Disables the chain of enabled windows above this one (up to its top window) until the
    // progress window is destroyed; the title and bar style are set anew.
    void BeginModal(const QString& title = {}, bool smooth = false);
    bool IsModal() const { return m_modal; }

    void SetRange(int lower, int upper, int step = 1);
    // Moves the bar; the title shows the percentage of the range (halves round up; 0 for an
    // empty range) whenever it changes. Returns the previous position.
    int SetPos(int position);
    // SetPos(position + step).
    int Step();
    int GetPos() const { return m_position; }
    int GetPercent() const { return m_percent; }

    // The text area's text (at most 511 characters are shown).
    void SetText(const QString& text);
    // The same with a label as the format, filled by the checked formatter.
    void SetText(const QString& format, const QStringList& values);
    QString GetText() const;

    // Lets the program process what is waiting; with escCancels an Esc press cancels.
    // Returns whether the window was cancelled.
    bool PumpMessages(bool escCancels = false);
    // Cancelled stays set: hides the window and brings the main window to the front.
    void Cancel();
    bool IsCancelled() const { return m_cancelled; }

    const QString& GetTitle() const { return m_title; }

    // Whether a close from the window system (the title bar, Alt+F4) cancels the window, as
    // it does by default, or is refused: an operation that does not stop half-way refuses
    // it, so that its window stays up (and the windows below it disabled) until it ends.
    void SetCloseCancels(bool cancels) { m_closeCancels = cancels; }
    bool GetCloseCancels() const { return m_closeCancels; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls(bool smooth);
    void EndModal();

    QPointer<QWidget> m_disabledOwner;
    bool m_cancelled = false;
    bool m_modal = false;
    bool m_escCancels = false;
    bool m_closeCancels = true;
    int m_position = 0;
    int m_percent = 0;
    int m_step = 1;
    int m_upper = 100;
    int m_lower = 0;
    int m_textLines = 2;
    // The text as set (the label shows over-long lines shortened).
    QString m_fullText;
    QString m_title = QStringLiteral("Progress");
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
};

#endif
