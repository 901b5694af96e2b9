#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>

struct BookFolders;
class MultiLineTextBox;
class NameList;
class Platform;
class PhoneBookStore;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class TabControl;
class frmNewName;
class frmSplashPhoneBook;
enum class UnstorableCharacters;
class FindDialog;
class SyncDialog;
struct EntryMatch;

// The main window: the list of names and, for the selected name, the entry's texts on three
// tab pages. It only displays; entries change through the editor and the commands below.
// Item i of lstNames always stands for entry i of the book.
class frmPhone : public QMainWindow
{
    Q_OBJECT

public:
    frmPhone(PhoneBookStore &book, Platform &platform);
    ~frmPhone() override;

    // Shows the book, once it has been read from folders.readFrom: the list of names, and the
    // first entry selected. Every save writes the book to folders.saveTo; where that is
    // another folder, the first save says where the book went.
    void LoadStep(const BookFolders &folders);

    void RefillNameList();
    void ShowSelectedEntry(); // runs on every change of the selection in lstNames

    // Commands of the menus and buttons.
    void Delete();
    void Sort();
    bool Save(); // false when nothing was written; the user has been told why or chose so
    void Import(); // contacts from a vCard or CSV file, as new entries at the end
    void Export(); // the book as it stands here, to a vCard or CSV file
    void ShowFind(); // the Find box, beside the window
    void FindNext(); // the next entry that holds the Find box's text; the box itself when nothing was asked yet
    void Print();    // the phone list or the selected entry, in a print preview
    void Sync();     // the book, with its unsaved changes, both ways with its CardDAV address book
    // Offers the book that the last save replaced in place of the one shown, as changes to save.
    void RestorePreviousBook();
    void OpenEditor(const QString &editMode);
    void ShowAbout();
    void ShowHelp();
    void OpenYellowPages();
    void OpenPostOffice();

    PhoneBookStore &book() const { return book_; }
    Platform &platform() const { return platform_; }

    // The controls; the editor reads the boxes and selects in the list.
    TabControl *SSTab1;
    NameList *lstNames;
    MultiLineTextBox *txtDisplay;
    MultiLineTextBox *txtAdd;
    QLineEdit *txtAddName;
    MultiLineTextBox *txtNotes;
    QLineEdit *txtNotesName;
    QPushButton *cmdNew;
    QPushButton *cmdEdit;
    QPushButton *cmdDelete;

protected:
    void closeEvent(QCloseEvent *event) override; // the "Save Changes?" prompt
    void changeEvent(QEvent *event) override;

private:
    void buildPhoneNumbersPage();
    void buildAddressPage();
    void buildNotesPage();
    void buildMenus();
    // Asks whether to store characters the file cannot hold as "?"; entries are the lines
    // that name the entries holding them.
    bool confirmUnstorableCharacters(const QStringList &entries);
    UnstorableCharacters askHowToStoreUnstorable(const QStringList &entries);
    QString changedOnDiskQuestion(bool removed) const;
    void takeBookAsWritten();
    void searchOn(int run); // one step of the search that FindNext started as run
    void showMatch(const EntryMatch &found);
    void updateRestoreItem(); // enabled while there is a book that a save replaced
    void runSync(SyncDialog &dialog);

    PhoneBookStore &book_;
    Platform &platform_;
    QString bookDirectory_;
    QString readFrom_; // the folder the book was read from, until it is first saved to bookDirectory_
    bool savedHere_ = false; // this window has written the book since it was read
    QPointer<frmNewName> editor_;
    QPointer<frmSplashPhoneBook> about_;
    QPointer<FindDialog> find_;
    QPointer<SyncDialog> sync_;
    struct Search;
    std::shared_ptr<Search> search_; // the search under way, if any
    int searchRuns_ = 0;
};
