#pragma once

// The checks that the contacts fuzz targets share: contacts compared field by field, and an
// entry's trip out through a vCard and back.

#include "contacts/Contact.h"

#include <vector>

bool SameContacts(const std::vector<Contact> &a, const std::vector<Contact> &b);

// Fails the input through FuzzCheck unless the entry comes back byte for byte from its
// export as a vCard, as the export's own texts promise.
void CheckEntryComesBackFromVCard(const PhoneEntry &entry);
