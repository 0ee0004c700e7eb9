/*
 * Runs the block that heads a picture's records: a summary text and the Add button. CreateFields
 * makes both widgets, UpdateCaption fills the summary from the tray's selection, and OnAdd calls
 * the derived class's Add and turns its exceptions into message boxes. A derived Add can take its
 * pictures from SelectedImages and pass a new record's block to ShowBelow. Both widget pointers
 * are null before CreateFields and after OnDestroy, which UpdateCaption and ApplyEditable
 * tolerate.
 */
#include "limits/QNRecordListBlock.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "tray/QNImageTray.h"
#include "metadata/QNMetadataView.h"
#include "system/QNPrompt.h"
#include "metadata/QNBlockModalScope.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

} // namespace

// Only the struct of pointers is copied, so the key strings must outlive the block, as string
// literals do.
QNRecordListBlock::QNRecordListBlock(const Labels& labels, QWidget* parent)
    : QNMetadataBlock(FullHeight, Label(labels.caption), true, parent), m_labels(labels)
{
}

QNRecordListBlock::~QNRecordListBlock() = default;

int QNRecordListBlock::CreateFields(int top)
{
    QWidget* window = Window();
    m_add = new QPushButton(Label("UIBlockAdd"), window);
    ControlId::Set(m_add, AddButtonId);
    m_add->setFont(DefaultFont());
    m_add->setGeometry(QRect(QPoint(210, 6), ButtonSize(m_add)));
    m_add->show();
    m_summary = new QLabel(window);
    m_summary->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_summary->setWordWrap(true);
    m_summary->setGeometry(10, top, 295, 40);
    m_summary->setFont(DefaultFont());
    m_summary->show();
    // OnToolTipText recognises the button by comparing it with m_add, so the member has to be set
    // before this call.
    m_add->setToolTip(OnToolTipText(m_add));
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    UpdateCaption();
    return top + 45;
}

void QNRecordListBlock::ApplyEditable()
{
    if (m_add)
        m_add->setVisible(IsEditable());
}

void QNRecordListBlock::OnSize(int cx, int)
{
    SetWidth(cx);
    if (m_summary) {
        // The summary wraps at the block's width and the block grows with its lines.
        const int top = m_summary->y();
        // With top at 30 and a wrapped summary 60 high, the block becomes 30 + 60 + 5 = 95 high.
        SetFullHeight(top + PlaceWrapped(m_summary, 10, top, cx - 20, 40) + 5);
    }
    // No Save and Revert here: Add stands at the right edge (width - 60 in the classic sizes).
    PlaceHeaderButton(m_add);
}

void QNRecordListBlock::OnDestroy()
{
    m_summary = nullptr;
    m_add = nullptr;
    QNMetadataBlock::OnDestroy();
}

QString QNRecordListBlock::OnToolTipText(QWidget* tool)
{
    if (tool && tool == m_add)
        return Label(m_labels.addToolTip);
    return QNMetadataBlock::OnToolTipText(tool);
}

void QNRecordListBlock::UpdateCaption()
{
    if (!m_summary)
        return;
    QNImageTray* tray = QNImageTray::Instance();
    const std::vector<Image*> images = tray ? tray->SelectedImages() : std::vector<Image*>();
    QString text;
    if (images.size() > 1)
        text = Label(m_labels.multipleSelection);
    else if (images.size() == 1 && images.front())
        text = Label(HasRecords(images.front()) ? m_labels.hasRecords : m_labels.hasNoRecords);
    // With nothing selected the text is still empty here and wipes the previous summary.
    m_summary->setText(text);
}

void QNRecordListBlock::OnAdd()
{
    // Add runs inside a Qt slot, which no exception may leave.
    try {
        Add();
    } catch (const QNException& e) {
        QNBlockModalScope scope(this);
        QNPrompt::ReportException(Window(), e);
    } catch (const std::exception& e) {
        QNBlockModalScope scope(this);
        QNPrompt::ReportUnexpected(Window(), e.what());
    }
}

std::vector<Image*> QNRecordListBlock::SelectedImages()
{
    QNImageTray* tray = QNImageTray::Instance();
    std::vector<Image*> images = tray ? tray->SelectedImages() : std::vector<Image*>();
    images.erase(std::remove(images.begin(), images.end(), nullptr), images.end());
    return images;
}

void QNRecordListBlock::ShowBelow(QNMetadataBlock* block)
{
    QNMetadataView* view = QNMetadataView::Instance();
    if (!view)
        return;
    const int index = view->IndexOfBlock(this);
    // An index equal to the number of shown blocks means that this block is not shown. From index
    // 2 the new block goes to 3, ahead of the older records.
    if (index < static_cast<int>(view->ShownBlocks().size()))
        view->InsertBlock(block, static_cast<unsigned>(index + 1));
}
