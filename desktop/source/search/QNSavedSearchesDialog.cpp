/*
 * Asks for a name to save a search under and lets the user reuse or delete names already stored.
 * The name edit is the single source of the result: its text changes are copied into m_name, so a
 * double click in the list only has to fill the edit. Delete reaches the dialog through an event
 * filter on the list and changes the saved-search file at once, so a later Cancel does not bring
 * the name back.
 */
#include "search/QNSavedSearchesDialog.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesSearchFile.h"

#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "system/QNPrompt.h"
#include "search/SavedSearchNames.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

QNSavedSearchesDialog::QNSavedSearchesDialog(QWidget* parent)
    : QDialog(parent),
      m_nameLabel(new QLabel(this)),
      m_nameEdit(new QLineEdit(this)),
      m_listLabel(new QLabel(this)),
      m_nameList(new QListWidget(this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Searches"));
    ControlId::Set(m_nameLabel, 20581);
    ControlId::Set(m_nameEdit, 20000);
    ControlId::Set(m_listLabel, 20582);
    ControlId::Set(m_nameList, 20001);
    ControlId::Set(m_ok, 1);
    ControlId::Set(m_cancel, 2);

    const QFont font = QNAppFonts::AppDefaultFont();
    for (QWidget* w : {static_cast<QWidget*>(m_nameLabel), static_cast<QWidget*>(m_nameEdit),
                       static_cast<QWidget*>(m_listLabel), static_cast<QWidget*>(m_nameList),
                       static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel)})
        w->setFont(font);

    XercesLabelFile& labels = XercesLabelFile::Instance();
    m_nameLabel->setText(LabelText(labels.GetLabel("UIDialogSearchFileNameLabel")));
    m_listLabel->setText(LabelText(labels.GetLabel("UIDialogSearchFileListLabel")));

    m_nameList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Key presses go to the list while it has the focus; the filter lets the dialog see Delete
    // first.
    m_nameList->installEventFilter(this);
    m_ok->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_nameLabel);
    layout->addWidget(m_nameEdit);
    layout->addWidget(m_listLabel);
    layout->addWidget(m_nameList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    resize(260, 260);

    // Sorted once here: the list only loses names afterwards.
    m_nameList->addItems(SavedSearchNames());

    // Also fires for the setText in OnDoubleClick, so m_name matches the edit whichever way the
    // name got there.
    connect(m_nameEdit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_name = text.toStdString(); });
    connect(m_nameList, &QListWidget::itemDoubleClicked, this, [this] { OnDoubleClick(); });
    connect(m_ok, &QPushButton::clicked, this, &QNSavedSearchesDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QNSavedSearchesDialog::reject);
}

QNSavedSearchesDialog::~QNSavedSearchesDialog() = default;

void QNSavedSearchesDialog::accept()
{
    if (m_nameEdit->text().isEmpty()) {
        XercesLabelFile& labels = XercesLabelFile::Instance();
        QNPrompt::Warning(this, LabelText(labels.GetLabel("UIDialogEnterName")),
                          LabelText(labels.GetLabel("UIDialogWarning")));
        // Leaving without the base accept keeps the dialog open for another try.
        return;
    }
    QDialog::accept();
}

void QNSavedSearchesDialog::OnDoubleClick()
{
    if (QListWidgetItem* item = m_nameList->currentItem(); item && item->isSelected())
        m_nameEdit->setText(item->text());
}

void QNSavedSearchesDialog::OnDeleteKey()
{
    QListWidgetItem* item = m_nameList->currentItem();
    // A current item that is not selected does not count, so Delete cannot remove a name that is
    // not highlighted.
    if (!item || !item->isSelected())
        return;
    if (!QNPrompt::AskYesNo(this,
                            LabelText(XercesLabelFile::Instance().GetLabel("UIDialogSearchConfirmDelete"))))
        return;
    try {
        // The file goes first: if this throws, the row stays and the list still shows the stored
        // name.
        XercesSearchFile::Instance().RemoveSearch(item->text().toStdString());
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete m_nameList->takeItem(m_nameList->row(item));
    } catch (const QN::QNException& e) {
        // Reported here because this runs inside event handling, and an exception must not pass
        // through Qt's event loop.
        QNPrompt::ReportException(this, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(this, e.what());
    }
}

bool QNSavedSearchesDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_nameList && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDeleteKey();
        // The key is used up even when the question was answered with No; the list does not handle
        // it as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
