/*
 * Lets the user type or pick a collection name and keeps it in step with the edit. Picking a row
 * writes the edit, and the edit's change signal writes the stored name, so typing and picking
 * share one path. The Delete key reaches the dialog through an event filter on the list and
 * removes the stored collection before its row.
 */
#include "elements/QNElementCollectionDialog.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesElementFile.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "system/QNPrompt.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

} // namespace

// The caption reads the parameter, not the member: m_caption is declared before m_saveMode and so
// is initialised while that member has no value yet.
QNElementCollectionDialog::QNElementCollectionDialog(QWidget* parent, bool saveMode)
    : QDialog(parent),
      m_caption(Label(saveMode ? "UIDialogTemplateElementSaveDialog" : "UIDialogTemplateElementLoadDialog")),
      m_saveMode(saveMode)
{
    auto* nameLabel = new QLabel(Label("UIDialogElementCollectionEditNameLabel"), this);
    ControlId::Set(nameLabel, NameLabelId);
    m_edit = new QLineEdit(this);
    ControlId::Set(m_edit, NameEditId);
    auto* listLabel = new QLabel(Label("UIDialogElementCollectionEditListLabel"), this);
    ControlId::Set(listLabel, ListLabelId);
    m_list = new QListWidget(this);
    ControlId::Set(m_list, ListId);
    m_list->setSortingEnabled(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->installEventFilter(this);
    auto* ok = new QPushButton(Label("UIDialogOK"), this);
    ControlId::Set(ok, 1);
    ok->setDefault(true);
    auto* cancel = new QPushButton(Label("UIDialogCancel"), this);
    ControlId::Set(cancel, 2);

    const QFont font = QNAppFonts::AppDefaultFont();
    // The casts give the braced list one common element type, which the loop needs.
    for (QWidget* w : {static_cast<QWidget*>(nameLabel), static_cast<QWidget*>(m_edit),
                       static_cast<QWidget*>(listLabel), static_cast<QWidget*>(m_list),
                       static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)})
        w->setFont(font);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nameLabel);
    layout->addWidget(m_edit);
    layout->addWidget(listLabel);
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(260, 280);

    // A failure to read the names is reported and construction goes on with an empty list; in save
    // mode a name can still be typed.
    try {
        for (const std::string& name : XercesElementFile::Instance().GetCollectionNames())
            m_list->addItem(QString::fromStdString(name));
    } catch (const QN::QNException& e) {
        QNPrompt::ReportException(this, e);
    }
    // In load mode the edit only displays, so the name comes from a picked row.
    m_edit->setEnabled(m_saveMode);
    setWindowTitle(m_caption);

    // textChanged also fires for setText, unlike textEdited; without that a picked row would show
    // in the edit but not reach m_name.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_name = text.toStdString(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> selected = m_list->selectedItems();
        // Clearing the selection leaves the last name in the edit.
        if (!selected.isEmpty())
            m_edit->setText(selected.front()->text());
    });
    connect(ok, &QPushButton::clicked, this, &QNElementCollectionDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QNElementCollectionDialog::reject);
}

QNElementCollectionDialog::~QNElementCollectionDialog() = default;

void QNElementCollectionDialog::accept()
{
    // Returning without the base call keeps the dialog open. Only a wholly empty text is refused;
    // blanks count as a name.
    if (m_edit->text().isEmpty()) {
        QNPrompt::Warning(this, Label("UIDialogEnterName"), Label("UIDialogWarning"));
        return;
    }
    QDialog::accept();
}

void QNElementCollectionDialog::OnDeleteKey()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    QListWidgetItem* item = selected.front();
    if (!QNPrompt::AskYesNo(this, Label("UIDialogElementCollectionConfirmDelete")))
        return;
    try {
        // The file comes first: if the removal throws, the row stays and the list still matches
        // the file. takeItem gives up the list's ownership, so the item must be deleted here.
        XercesElementFile::Instance().RemoveCollection(item->text().toStdString());
        delete m_list->takeItem(m_list->row(item));
    } catch (const QN::QNException& e) {
        QNPrompt::ReportException(this, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(this, e.what());
    }
}

bool QNElementCollectionDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The filter is installed on the list alone, so Delete pressed in the edit still erases
    // characters. Returning true keeps the key from the list.
    if (watched == m_list && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDeleteKey();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
