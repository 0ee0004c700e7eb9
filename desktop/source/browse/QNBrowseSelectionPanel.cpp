/*
 * Stacks a title, a mode combo and two panels of which one is visible. The constructor builds both
 * panels at once and the combo only swaps their visibility, so each keeps its state while hidden.
 * Geometry is set by hand in resizeEvent(), without a layout object.
 */
#include "browse/QNBrowseSelectionPanel.h"

#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "browse/QNDateBrowsePanel.h"
#include "browse/QNGroupBrowsePanel.h"

#include <QComboBox>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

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
    // Item 0 is by date, which matches the panel shown below. The signal is connected last, so
    // filling the combo does not call OnModeChanged().
    m_combo->setCurrentIndex(0);
    m_combo->setMaxVisibleItems(6);

    m_groupPanel = new QNGroupBrowsePanel(this);
    // Both panels carry the same id; only one of them is shown at a time.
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
    // The classic places (title 5 to 28, choice from 28, the panels from 55), lower where
    // the font needs more height.
    const int titleHeight = std::max(23, m_title->sizeHint().height());
    const int comboHeight = m_combo->sizeHint().height();
    // A combo 20 high under a 23 high title needs 52, so the panels stay at 55; a combo 30 high
    // moves them to 62.
    const int panels = std::max(55, 5 + titleHeight + comboHeight + 4);
    m_title->setGeometry(0, 5, w, titleHeight);
    m_combo->setGeometry(0, 5 + titleHeight, w, comboHeight);
    // The hidden panel is placed too, so a mode switch needs no new layout. A pane lower than the
    // panels' top gives height 0, not a negative one.
    m_groupPanel->setGeometry(0, panels, w, std::max(0, h - panels));
    m_datePanel->setGeometry(0, panels, w, std::max(0, h - panels));
}

QSize QNBrowseSelectionPanel::minimumSizeHint() const
{
    const int width = std::max({m_title->sizeHint().width(), m_combo->sizeHint().width(),
                                m_groupPanel->minimumSizeHint().width()});
    return {width, QWidget::minimumSizeHint().height()};
}

void QNBrowseSelectionPanel::OnModeChanged()
{
    // Read from the item data, not the index: by date is index 0 but has data 1.
    const bool byDate = m_combo->currentData().toInt() == ByDate;
    m_datePanel->setVisible(byDate);
    m_groupPanel->setVisible(!byDate);
}
