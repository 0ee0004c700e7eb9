#include "elements/QNElementEditorDialog.h"

#include "core/Element.h"
#include "core/Xerces/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "controls/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "elements/QNMultiLanguageElementBlock.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPushButton>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

QFont DialogFont()
{
    if (const QNAppFonts* fonts = QNAppFonts::Installed())
        return fonts->Default();
    return QApplication::font();
}

// Dialog units of the template in pixels of the dialog font.
QRect FromDialogUnits(const QFontMetrics& metrics, int x, int y, int width, int height)
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    const int baseY = metrics.height();
    return QRect(x * baseX / 4, y * baseY / 8, width * baseX / 4, height * baseY / 8);
}

} // namespace

QNElementEditorDialog::QNElementEditorDialog(Image* image, Element* element, QWidget* parent)
    : QDialog(parent), m_element(element), m_image(image)
{
    setObjectName(ControlId::Name(DialogId));
    setModal(true);
    const QFont font = DialogFont();
    setFont(font);
    const QFontMetrics metrics(font);
    const QRect size = FromDialogUnits(metrics, 0, 0, 235, 196);
    resize(size.width(), size.height());

    // The block of the element's kind, without header buttons, owned by the dialog.
    m_block = QNMultiLanguageElementBlock::CreateForElement(element, image, nullptr, false, this);
    setWindowTitle(Label("UIDialogEditElement"));
    if (m_block)
        m_block->CreateInParent(this, QRect(0, 0, width(), m_block->GetCurrentHeight()));

    m_ok = new QPushButton(Label("UIDialogOK"), this);
    ControlId::Set(m_ok, 1);
    m_ok->setDefault(true);
    m_ok->setFont(font);
    m_ok->setGeometry(FromDialogUnits(metrics, 123, 175, 50, 14));
    m_cancel = new QPushButton(Label("UIDialogCancel"), this);
    ControlId::Set(m_cancel, 2);
    m_cancel->setAutoDefault(false);
    m_cancel->setFont(font);
    m_cancel->setGeometry(FromDialogUnits(metrics, 178, 175, 50, 14));
    connect(m_ok, &QPushButton::clicked, this, &QNElementEditorDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QNElementEditorDialog::reject);

    // The dialog takes the block's height (what its fields needed) and puts the buttons below.
    const int w = width();
    const int h = m_block ? m_block->GetCurrentHeight() : 0;
    if (m_block && m_block->Window())
        m_block->Window()->setGeometry(0, 0, w, h);
    resize(w, h + ButtonRowHeight);
    m_ok->move(m_ok->x(), h + 10);
    m_cancel->move(m_cancel->x(), h + 10);
}

QNElementEditorDialog::~QNElementEditorDialog()
{
    if (m_block) {
        // The block's handlers run while its controls still exist (the Person block writes
        // its remembered entries back then).
        m_block->DestroyWindow();
        delete m_block;
        m_block = nullptr;
    }
}

void QNElementEditorDialog::accept()
{
    if (m_block)
        m_block->SaveChanges();
    QDialog::accept();
}

void QNElementEditorDialog::focusInEvent(QFocusEvent* event)
{
    QDialog::focusInEvent(event);
    if (m_block && m_block->Window())
        m_block->Window()->setFocus(event->reason());
}

bool QNElementEditorDialog::event(QEvent* event)
{
    // The block's notifications (a field changed) have no use here.
    if (QNBlockEvent::MessageOf(event))
        return true;
    return QDialog::event(event);
}
