#ifndef QN_UI_IMAGEFILEHELPERS_H
#define QN_UI_IMAGEFILEHELPERS_H

#include "model/values/DateTime.h"

#include <QSize>
#include <QString>
#include <QVariant>

#include <string>
#include <vector>

namespace QN {
class Image;
}
using QN::Image;

class QComboBox;
class QListWidget;

// Helpers that windows, the tray's threads, the import, the export and the image editor use
// around picture files. Paths are local 8-bit texts (see TextConversion.h); labels come from
// the label file.

// "1024 B", "1.00 kB", "10.0 kB", "1024 kB", "2000 TB": the value is divided by 1024 while it
// is above 1024 (at most up to TB), then shown with no decimals in bytes, else with 2 decimals
// up to 10, 1 up to 100 and none above. The units are the labels "UIFileSizeB" to
// "UIFileSizeTB".
QString FormatFileSize(double bytes);

// The recorded file sizes of the new and accepted pictures kept in the repository.
double RepositorySize();
// The recorded file sizes of the pictures (null entries count nothing).
double TotalFileSize(std::vector<Image*> images);

// The file's creation time (where the file system records one, else its last modification)
// and its last modification, in local time. A file that cannot be read gives the current
// time; a time the clock library cannot convert gives the date 0-0-0 and the time -1:-1:-1.
DateTime FileCreationTime(const std::string& path);
DateTime FileModificationTime(const std::string& path);

// The folder dialog over the main window (through QNFolderChooser): the chosen folder, or the
// empty text when the user cancelled.
std::string BrowseForFolder(const QString& title);

// The size of the picture's file in bytes (sizes beyond 32 bits are given as the largest
// 32-bit value); 0 when the file cannot be read. A picture without storage, or an overspill
// file name that is not a plain file name, is refused (QNCoreException 72, 73).
unsigned int ImageFileSize(const Image* image);

// The item data these helpers compare for pointers kept in items (as the windows store them).
inline QVariant ItemPointerData(const void* pointer)
{
    return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(pointer));
}

// Combo boxes compare QComboBox::itemData, list boxes the Qt::UserRole data of their items.
// A null control is left alone (-1).
// Selects the first item whose data equals the value and returns its index; when none does,
// item 0 when selectFirstWhenMissing is set (its index, -1 for an empty box), else nothing
// changes and the result is -1.
int SelectComboItemByData(QComboBox* combo, const QVariant& data, bool selectFirstWhenMissing);
// The same for a list box (the item becomes the current and only selected one).
void SelectListItemByData(QListWidget* list, const QVariant& data, bool selectFirstWhenMissing);
// Deletes the first item whose data equals the value.
void DeleteListItemByData(QListWidget* list, const QVariant& data);

// The path of the picture's file. A repository picture: its repository path, without looking
// at the disk. A picture on an overspill volume: its path when the file is there; otherwise,
// with askUser, the user is asked for the folder that holds it ("UIBrowseForMissingImage"
// with the volume's name) until it is found there ("UIImageNotFoundInFolder" after each miss)
// or the user cancels (empty result). A folder that holds it becomes the storage's path, so
// every picture on that volume is found there from now on. Without askUser a missing file
// gives the empty text. A null picture gives the empty text; a picture without storage or
// with an overspill name that is not a plain file name is refused (QNCoreException 72, 73).
std::string ImageFilePath(Image* image, bool askUser);

// The file to show for the picture: a repository picture's own file; for an overspill picture
// its file when both the file and its preview exist, else its preview; a missing preview is
// made first from the picture's file (found as ImageFilePath with askUser does): a JPEG in the
// repository of PreviewSize. Empty when the user cancelled the search for the file. When the
// preview cannot be made, the imaging layer's failure passes on (QNImagingException) and no
// preview file is left behind.
std::string DisplayImagePath(Image* image);

// What to tell where a picture could not be shown or opened: "UIPictureFileMissing" with the
// path when the file is not there, else "UIPictureFileUnreadable" with the path and the
// reading's error. The label key stands in when the label file cannot give it. Never throws.
QString PictureFileProblem(const std::string& path, const std::string& error);

// Writes the preview of a picture file (a JPEG of PreviewSize) into the given file, as
// DisplayImagePath makes them. Safe from a worker thread. Throws QNImagingException.
void MakePreviewFile(const std::string& source, const std::string& preview);

// Makes the repository preview of a picture on an overspill volume afresh from its file (after
// the file was rewritten); the old preview is replaced only once the new one is complete.
// Nothing happens for a repository picture or when the file is not there. Imaging failures
// pass on (QNImagingException) and leave the old preview as it was.
void RenewPreview(Image* image);

// The size of a picture's preview: a wide picture (width above height) longer than 100 pixels
// becomes (min(w, 2000) - 100) * 600 / 1900 + 100 wide, an upright or square one longer than
// 100 becomes (min(h, 1800) - 100) * 500 / 1700 + 100 high, the other side after the aspect
// (truncated). Previews are thus at most 700 wide or 600 high. The picture's own size when it
// is not resized (100 or less, or a side that would become 0).
QSize PreviewSize(int width, int height);

// Brings a picture from an overspill volume back into the repository. The file is copied to
// its repository name through a free temporary name beside it (created anew, so nothing lying
// there is written through), checked byte for byte and renamed into place; then, in one
// catalogue transaction, the picture's storage becomes the repository and the picture is
// saved; once that has committed, its preview and the old file are removed (the old file stays
// when another entry names it too, or cannot be removed: a read-only volume).
// True when the picture is in the repository afterwards (a repository picture: true at once).
// False, with the catalogue, the preview and the file as they were, for a null picture, a file
// that cannot be found (or the user cancelled), a repository name that is another entry's
// file and a failed copy; the last two say why in reason (when given). A database failure
// passes on after the rows were rolled back, the picture in memory points at its volume again
// and the copy was removed.
bool ReimportImage(Image* image, std::string* reason = nullptr);

#endif
