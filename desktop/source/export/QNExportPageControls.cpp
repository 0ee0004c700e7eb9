/*
 * Creates the export pages' controls in a uniform way: the text goes through LabelText and the id
 * through ControlId. The caller places the returned widget in a layout, while the parent passed in
 * owns it and deletes it.
 */
#include "export/QNExportPageControls.h"

#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

QLabel* QNExportPageControls::Text(QWidget* parent, int id, const std::string& text)
{
    auto* label = new QLabel(LabelText(text), parent);
    label->setWordWrap(true);
    ControlId::Set(label, id);
    return label;
}

QRadioButton* QNExportPageControls::Radio(QWidget* parent, int id, const std::string& text)
{
    auto* button = new QRadioButton(LabelText(text), parent);
    ControlId::Set(button, id);
    return button;
}

QCheckBox* QNExportPageControls::Check(QWidget* parent, int id, const std::string& text)
{
    auto* box = new QCheckBox(LabelText(text), parent);
    ControlId::Set(box, id);
    return box;
}

void QNExportPageControls::SetFonts(QWidget* page)
{
    const QFont font = QNAppFonts::AppDefaultFont();
    // findChildren searches all levels below the page but finds only widgets that already exist,
    // so a control added after this call keeps its own font.
    for (QWidget* child : page->findChildren<QWidget*>())
        child->setFont(font);
}
