#ifndef QN_UI_QNNAMEDIALOG_H
#define QN_UI_QNNAMEDIALOG_H

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

// A small modal prompt for one line of text: a caption, a prompt above the edit, OK and
// Cancel. OK takes the edit's text (an empty text too); Cancel keeps the initial text.
// Control ids: 20536 prompt, 20535 edit, 1 OK, 2 Cancel.
class QNNameDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int PromptId = 20536;
    static constexpr int EditId = 20535;

    QNNameDialog(QWidget* parent, const QString& caption, const QString& prompt, const QString& initial);

    // The entered text after OK, else the initial text.
    QString GetName() const { return m_result; }

    void accept() override;

    // The road the import takes: asks through the test handler when one is installed, else
    // shows the dialog. True on OK, with the entered text in name.
    static bool Ask(QWidget* parent, const QString& caption, const QString& prompt,
                    const QString& initial, QString& name);

    // (parent, caption, prompt, initial text, out: the entered text) -> OK pressed.
    using Handler = std::function<bool(QWidget*, const QString&, const QString&, const QString&, QString&)>;
    static Handler SetHandler(Handler handler);

private:
    QLineEdit* m_edit = nullptr;
    QLabel* m_prompt = nullptr;
    QString m_caption;
    QString m_promptText;
    QString m_initial;
    QString m_result;
};

#endif
