// SPDX-License-Identifier: GPL-3.0-or-later
// The files of one reading that a listing lists, as the formats take them.
#include "ListedFiles.h"

EntryFacts ListedFiles::facts(qsizetype k) const
{
    const qsizetype i = at(k);
    return i < m_contents->fileFacts.size() ? m_contents->fileFacts.at(i) : EntryFacts{};
}
