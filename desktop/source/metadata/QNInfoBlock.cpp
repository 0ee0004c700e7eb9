/*
 * Shows a fixed text in a word-wrapped label that follows the block's width until the block is
 * destroyed.
 */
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
    // The text keeps 10 pixels free on either side: a block 315 wide gives a label of 295, the
    // width CreateFields starts with.
    SetWidth(std::min(cx, MaxLayoutWidth));
    if (m_textStatic) {
        const QRect r = m_textStatic->geometry();
        m_textStatic->setGeometry(10, r.top(), std::max(0, GetWidth() - 20), r.height());
    }
}

void QNInfoBlock::OnDestroy()
{
    // With the pointer null, a later OnSize skips the label.
    m_textStatic = nullptr;
    QNMetadataBlock::OnDestroy();
}
