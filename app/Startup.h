#pragma once

class PhoneBookStore;
class Platform;
class frmPhone;

// Creates the main window on the book and shows it. When the book cannot be read, tells
// the user why and returns null: the file is not one this program may overwrite.
frmPhone *OpenMainWindow(PhoneBookStore &book, Platform &platform);
