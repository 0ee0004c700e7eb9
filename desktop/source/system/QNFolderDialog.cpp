/*
 * A folder dialog that can show a question above its folders and takes a typed folder at the first
 * accept. SetQuestion rearranges the grid of Qt's own dialog, showEvent and eventFilter let a
 * button press through an open completion popup, and accept leaves its result in m_chosen for
 * ChosenFolder.
 */
#include "system/QNFolderDialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <vector>

QNFolderDialog::QNFolderDialog(QWidget* parent, const QString& title, const QString& startFolder)
    : QFileDialog(parent, title, startFolder)
{
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, true);
}

void QNFolderDialog::SetQuestion(const QString& text)
{
    if (m_question) {
        m_question->setText(text);
        return;
    }
    // Has to precede the layout() call: the grid to rearrange belongs to Qt's own dialog, not to
    // the platform's.
    setOption(QFileDialog::DontUseNativeDialog, true);
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid)
        return;
    // Every item one row down; the question across the top row.
    struct Placed {
        QLayoutItem* item;
        int row, column, rows, columns;
    };
    std::vector<Placed> placed;
    while (grid->count() > 0) {
        Placed p{nullptr, 0, 0, 1, 1};
        // The position must be read before takeAt, which removes the item from the grid and passes
        // its ownership here until addItem gives it back.
        grid->getItemPosition(0, &p.row, &p.column, &p.rows, &p.columns);
        p.item = grid->takeAt(0);
        placed.push_back(p);
    }
    int columns = 1;
    for (const Placed& p : placed) {
        grid->addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
        // Tracks the right edge: an item in column 1 spanning 2 columns gives 3, the width the
        // question needs.
        columns = std::max(columns, p.column + p.columns);
    }
    m_question = new QLabel(text, this);
    m_question->setWordWrap(true);
    m_question->setTextFormat(Qt::PlainText);
    grid->addWidget(m_question, 0, 0, 1, columns);
}

void QNFolderDialog::showEvent(QShowEvent* event)
{
    QFileDialog::showEvent(event);
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QCompleter* completer = name ? name->completer() : nullptr;
    QWidget* popup = completer ? completer->popup() : nullptr;
    // The dialog may be shown repeatedly; the comparison keeps the filter from being installed
    // again on the same popup.
    if (popup && popup != m_watchedPopup) {
        // Installed after the completer's own filter, so it sees the press first.
        popup->installEventFilter(this);
        m_watchedPopup = popup;
    }
}

bool QNFolderDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedPopup && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint global = press->globalPosition().toPoint();
        QWidget* target = QApplication::widgetAt(global);
        auto* button = qobject_cast<QAbstractButton*>(target);
        // Only a left press on an enabled button of this dialog, outside the popup, is taken over;
        // others go on to the base class.
        if (press->button() == Qt::LeftButton && button && button->window() == this && button->isEnabled() &&
            !m_watchedPopup->geometry().contains(global)) {
            m_watchedPopup->hide();
            // Queued, so the click runs after this filter has returned and the popup is hidden.
            QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
            return true;
        }
    }
    return QFileDialog::eventFilter(watched, event);
}

void QNFolderDialog::accept()
{
    // The name field of Qt's own dialog; a platform dialog has none and decides itself.
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name || !name->isVisible()) {
        QFileDialog::accept();
        return;
    }
    // Qt's own handling first goes into a typed folder (or takes the completion's parent),
    // so that a typed path needs a second Choose: the typed folder is taken here at once.
    const QString typed = name->text().trimmed();
    // In "/home/a", a typed "../b" becomes "/home/b"; an absolute path ignores the current
    // directory.
    const QString path = typed.isEmpty() ? directory().absolutePath()
                                         : QDir::cleanPath(directory().absoluteFilePath(typed));
    const QFileInfo info(path);
    if (!info.isDir()) {
        QFileDialog::accept();
        return;
    }
    if (QCompleter* completer = name->completer())
        if (completer->popup())
            completer->popup()->hide();
    m_chosen = info.absoluteFilePath();
    // Bypasses QFileDialog::accept, which would enter the folder instead of closing.
    QDialog::accept();
}

QString QNFolderDialog::ChosenFolder() const
{
    // Empty when QFileDialog::accept did the closing; the dialog's own selection then counts.
    if (!m_chosen.isEmpty())
        return m_chosen;
    const QStringList files = selectedFiles();
    return result() == QDialog::Accepted && !files.isEmpty() ? files.front() : QString();
}
