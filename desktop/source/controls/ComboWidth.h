#ifndef QN_UI_COMBOWIDTH_H
#define QN_UI_COMBOWIDTH_H

#include <QStringList>

class QComboBox;

// The width a combo box needs to show the widest of the texts whole in its closed box, in its
// own font and style (as its size hint does for the items it holds): for columns and boxes
// that are filled later, or with a part of the texts at a time.
int ComboWidthFor(const QComboBox* combo, const QStringList& texts);

#endif
