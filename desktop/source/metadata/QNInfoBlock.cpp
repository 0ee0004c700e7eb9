#include "metadata/QNInfoBlock.h"

#include "controls/ControlId.h"

#include <QLabel>

#include <algorithm>

QNInfoBlock::QNInfoBlock(const QString& caption, const QString& text)
    : QNMetadataBlock(80, caption, true, nullptr), m_text(text)
{
}

int QNInfoBlock::CreateFields(int top)
{
    m_textStatic = new QLabel(m_text, Window());
    ControlId::Set(m_textStatic, StaticId);
    m_textStatic->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_textStatic->setWordWrap(true);
    m_textStatic->setGeometry(10, top, 295, 40);
    m_textStatic->setFont(DefaultFont());
    m_textStatic->show();
    return top + 45;
}

void QNInfoBlock::OnSize(int cx, int)
{
    SetWidth(cx);
    if (m_textStatic) {
        // The text wraps at the block's width and the block grows with its lines.
        const int top = m_textStatic->y();
        const int height = PlaceWrapped(m_textStatic, 10, top, GetWidth() - 20, 40);
        SetFullHeight(top + height + 5);
    }
}

void QNInfoBlock::OnDestroy()
{
    m_textStatic = nullptr;
    QNMetadataBlock::OnDestroy();
}
