#include "browse/QNBrowseSelectionPanel.h"

#include "core/Xerces/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "controls/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "browse/QNDateBrowsePanel.h"
#include "browse/QNGroupBrowsePanel.h"

#include <QComboBox>
#include <QLabel>
#include <QResizeEvent>

QNBrowseSelectionPanel::QNBrowseSelectionPanel(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QFont font = QNAppFonts::AppDefaultFont();

    m_title = new QLabel(LabelText(labels.GetLabel("UIBrowseModeTitle")), this);
    m_title->setFont(font);
    m_combo = new QComboBox(this);
    ControlId::Set(m_combo, ModeComboId);
    m_combo->setFont(font);
    m_combo->addItem(LabelText(labels.GetLabel("UIBrowseModeByDate")), ByDate);
    m_combo->addItem(LabelText(labels.GetLabel("UIBrowseModeByGroups")), ByGroups);
    m_combo->setCurrentIndex(0);
    m_combo->setMaxVisibleItems(6);

    m_groupPanel = new QNGroupBrowsePanel(this);
    ControlId::Set(m_groupPanel, SubPanelId);
    m_groupPanel->hide();
    m_datePanel = new QNDateBrowsePanel(this);
    ControlId::Set(m_datePanel, SubPanelId);
    m_datePanel->show();

    connect(m_combo, &QComboBox::currentIndexChanged, this, [this] { OnModeChanged(); });
}

QNBrowseSelectionPanel::~QNBrowseSelectionPanel()
{
    // The group panel goes first: it leaves the refresh registry before anything else of the
    // pane is torn down.
    delete m_groupPanel;
    m_groupPanel = nullptr;
}

void QNBrowseSelectionPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_title->setGeometry(0, 5, w, 23);
    m_combo->setGeometry(0, 28, w, m_combo->sizeHint().height());
    m_groupPanel->setGeometry(0, 55, w, std::max(0, h - 55));
    m_datePanel->setGeometry(0, 55, w, std::max(0, h - 55));
}

void QNBrowseSelectionPanel::OnModeChanged()
{
    const bool byDate = m_combo->currentData().toInt() == ByDate;
    m_datePanel->setVisible(byDate);
    m_groupPanel->setVisible(!byDate);
}
