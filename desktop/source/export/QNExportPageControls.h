#ifndef QN_UI_QNEXPORTPAGECONTROLS_H
#define QN_UI_QNEXPORTPAGECONTROLS_H

#include <string>

class QCheckBox;
class QLabel;
class QRadioButton;
class QWidget;

// The controls the export pages are made of, each with its control id and a label text
// (UTF-8, as the label file gives it).
class QNExportPageControls {
public:
    // A static text that wraps.
    static QLabel* Text(QWidget* parent, int id, const std::string& text);
    static QRadioButton* Radio(QWidget* parent, int id, const std::string& text);
    static QCheckBox* Check(QWidget* parent, int id, const std::string& text);
    // The application's default font on the page's controls.
    static void SetFonts(QWidget* page);
};

#endif
