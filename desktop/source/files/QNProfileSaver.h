#ifndef QN_CONTROLS_QNPROFILESAVER_H
#define QN_CONTROLS_QNPROFILESAVER_H

class QWidget;

// Writes the profile's settings to their files: the configuration and user files, and the
// data-element file when it is loaded and was changed. Runs when the settings sheet is applied
// and at exit before the backup, so that a run killed later keeps what the user set. A file
// that cannot be saved is told in a box titled "UIDialogSettingsNotSavedCaption" with the text
// "UIDialogSettingsNotSaved", the file and the reason; the file keeps what it held, the other
// files are still saved. Never throws.
class QNProfileSaver {
public:
    // True when every file was saved. dataElements: whether the data-element file may be
    // written (it is loaded, and its changes are the user's).
    static bool Save(QWidget* parent, bool dataElements);
};

#endif
