/*
 * Declares a choice page that keeps no state of its own: the level is read from and written to the
 * wizard.
 */
#ifndef QN_UI_QNUSERLEVELPAGE_H
#define QN_UI_QNUSERLEVELPAGE_H

#include "firstrun/QNChoicePage.h"

// Third page of the first-run wizard: basic, experienced or skilled user.
class QNUserLevelPage : public QNChoicePage {
    Q_OBJECT

public:
    static constexpr int HeadingId = 20492;
    // An info text has its choice's id plus 7, for example 20488 and 20495.
    static constexpr int BasicId = 20488;
    static constexpr int BasicInfoId = 20495;
    static constexpr int ExperiencedId = 20489;
    static constexpr int ExperiencedInfoId = 20496;
    static constexpr int SkilledId = 20490;
    static constexpr int SkilledInfoId = 20497;

    explicit QNUserLevelPage(QWidget* parent = nullptr);

    int nextId() const override;

protected:
    int Chosen(const QNFirstRunWizard& wizard) const override;
    void Choose(QNFirstRunWizard& wizard, int choice) const override;
};

#endif
