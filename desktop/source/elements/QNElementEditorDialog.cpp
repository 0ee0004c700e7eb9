#include "elements/QNElementEditorDialog.h"

#include "model/elements/Element.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "elements/QNElementBlockFactory.h"
#include "elements/QNMultiLanguageElementBlock.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QPushButton>

#include <algorithm>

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
    m_block = QNElementBlockFactory::Create(element, image, nullptr, false, this);
    setWindowTitle(Label("UIDialogEditElement"));
    if (m_block)
        m_block->CreateInParent(this, QRect(0, 0, width(), m_block->GetCurrentHeight()));

    m_ok = new QPushButton(Label("UIDialogOK"), this);
    ControlId::Set(m_ok, 1);
    m_ok->setDefault(true);
    m_ok->setFont(font);
    m_cancel = new QPushButton(Label("UIDialogCancel"), this);
    ControlId::Set(m_cancel, 2);
    m_cancel->setAutoDefault(false);
    m_cancel->setFont(font);
    // The template's 50 x 14 units, or what the texts need.
    const QRect buttonUnits = FromDialogUnits(metrics, 0, 0, 50, 14);
    for (QPushButton* button : {m_ok, m_cancel})
        button->resize(buttonUnits.size().expandedTo(button->sizeHint()));
    connect(m_ok, &QPushButton::clicked, this, &QNElementEditorDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QNElementEditorDialog::reject);

    // The dialog takes the block's height (what its fields needed) and at least the width its
    // texts need, and puts the buttons below, OK and Cancel at the right as in the template.
    int w = width();
    const int h = m_block ? m_block->GetCurrentHeight() : 0;
    if (m_block && m_block->Window()) {
        m_block->LayOut(w, h);
        w = std::max(w, m_block->GetMinimumWidth());
        m_block->Window()->setGeometry(0, 0, w, h);
    }
    const int margin = FromDialogUnits(metrics, 0, 0, 7, 0).width();
    const int gap = FromDialogUnits(metrics, 0, 0, 5, 0).width();
    const int buttonsHeight = std::max(m_ok->height(), m_cancel->height());
    m_fitted = QSize(w, h + std::max(static_cast<int>(ButtonRowHeight), 10 + buttonsHeight + 10));
    resize(m_fitted);
    m_cancel->move(w - margin - m_cancel->width(), h + 10);
    m_ok->move(m_cancel->x() - gap - m_ok->width(), h + 10);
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
