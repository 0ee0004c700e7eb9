/*
 * Shows the slideshow options and writes them back to the configuration. OnInitDialog creates the
 * controls and loads the stored values into them; OnOK stores what the controls then hold. Nothing
 * is written between the two, so leaving the page without OnOK keeps the old configuration.
 */
#include "settings/QNSlideshowSettingsPage.h"

#include "xml/XercesConfigurationFile.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

QNSlideshowSettingsPage::QNSlideshowSettingsPage()
    : QNPropertyPage(LabelText(XercesLabelFile::Instance().GetLabel("UISettingsSlideshowCaption")))
{
}

QNSlideshowSettingsPage::~QNSlideshowSettingsPage() = default;

void QNSlideshowSettingsPage::OnInitDialog()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();

    auto* layout = new QVBoxLayout(this);
    m_loop = new QCheckBox(LabelText(labels.GetLabel("UISettingsSlideshowLoop")), this);
    m_zoom = new QCheckBox(LabelText(labels.GetLabel("UISettingsSlideshowZoom")), this);
    m_shuffle = new QCheckBox(LabelText(labels.GetLabel("UISettingsSlideshowShuffle")), this);
    ControlId::Set(m_loop, LoopId);
    ControlId::Set(m_zoom, ZoomId);
    ControlId::Set(m_shuffle, ShuffleId);
    layout->addWidget(m_loop);
    layout->addWidget(m_zoom);
    layout->addWidget(m_shuffle);
    layout->addSpacing(12);

    auto* delayText = new QLabel(LabelText(labels.GetLabel("UISettingsSlideshowDelayText")), this);
    ControlId::Set(delayText, DelayTextId);
    layout->addWidget(delayText);
    auto* row = new QHBoxLayout;
    m_delay = new QSpinBox(this);
    ControlId::Set(m_delay, DelayId);
    // The spin box enforces these limits on typed and stepped values too, so OnOK can store its
    // value without a check of its own.
    m_delay->setRange(MinDelay, MaxDelay);
    m_delay->setAlignment(Qt::AlignRight);
    auto* units = new QLabel(LabelText(labels.GetLabel("UISettingsSlideshowDelayUnits")), this);
    units->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ControlId::Set(units, DelayUnitsId);
    row->addSpacing(12);
    row->addWidget(m_delay);
    // The stretch factor gives the spare width to the units text, which keeps it right beside the
    // spin box.
    row->addWidget(units, 1);
    layout->addLayout(row);
    layout->addStretch(1);

    m_loop->setChecked(configuration.GetBool("SlideshowLoop"));
    m_zoom->setChecked(configuration.GetBool("SlideshowZoom"));
    m_shuffle->setChecked(configuration.GetBool("SlideshowShuffle"));
    // The up-down control takes the lower 16 bits as a signed number; a value outside the
    // range shows at the nearer end (a negative one at the lower).
    const int position = static_cast<std::int16_t>(configuration.GetInt("SlideshowDelay") & 0xFFFF);
    // A stored 400 shows as 300 and 0 shows as 1. 65541 keeps its low 16 bits and shows as 5,
    // while 40000 turns into -25536 and shows as 1.
    m_delay->setValue(std::clamp(position, int(MinDelay), int(MaxDelay)));
}

void QNSlideshowSettingsPage::OnOK()
{
    // OnInitDialog creates all four controls together, so this one pointer stands for the rest:
    // before it has run, the configuration stays untouched.
    if (!m_delay)
        return;
    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    configuration.SetBool("SlideshowLoop", m_loop->isChecked());
    configuration.SetBool("SlideshowZoom", m_zoom->isChecked());
    configuration.SetBool("SlideshowShuffle", m_shuffle->isChecked());
    // A typed number the spin box did not accept leaves its last accepted value.
    configuration.SetInt("SlideshowDelay", m_delay->value());
}
