#include "controls/ComboWidth.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>

int ComboWidthFor(const QComboBox* combo, const QStringList& texts)
{
    if (!combo)
        return 0;
    const QFontMetrics fm = combo->fontMetrics();
    int text = 0;
    for (const QString& t : texts)
        text = std::max(text, fm.horizontalAdvance(t));
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    opt.editable = combo->isEditable();
    opt.frame = combo->hasFrame();
    opt.subControls = QStyle::SC_All;
    // The closed box draws its text a pixel in from each side of its field (a line edit two).
    const int inset = combo->isEditable() ? 4 : 2;
    const QSize contents(text + inset, fm.height());
    return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, contents, combo).width();
}
