#pragma once

#include "book/PhoneBookStore.h"

// A full book of realistic entries: a few thousand distinct names, many of them repeated,
// some accented, and texts of about 250 bytes in CR LF lines.
PhoneBookStore MakeSampleBook(int entries);
