#ifndef QN_IMPORT_IMPORTDUPLICATECHOICE_H
#define QN_IMPORT_IMPORTDUPLICATECHOICE_H

#include <QWidget>

class QComboBox;

// The files page's choice, in advanced mode, of what happens to pictures that are already in
// the catalogue (or twice in the import): ask each time, skip them, or import them anyway
// (ImportDuplicateCheck::Policy, in that order).
class ImportDuplicateChoice : public QWidget {
    Q_OBJECT
public:
    static constexpr int ComboId = 20620;

    explicit ImportDuplicateChoice(QWidget* parent = nullptr);
    int GetPolicy() const;
    void SetPolicy(int policy);

signals:
    void PolicyChanged(int policy);

private:
    QComboBox* m_combo = nullptr;
};

#endif
