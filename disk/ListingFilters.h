// SPDX-License-Identifier: GPL-3.0-or-later
// What a listing leaves out of a folder's contents: the files the pattern does not match, the
// files and folders an exclusion matches (with all below those), the folders below a depth.
// The window's file list, the walk and the command line's listings all filter through it.
#pragma once

#include "FilePattern.h"

#include <QList>
#include <QStringView>

#include <memory>

class ListedEntries;
class NameList;

struct ListingFilters
{
    FilePattern pattern; // the files listed
    // Files and subfolders whose names it matches are left out, with all below them.
    FilePattern excluded;
    bool excluding = false;
    int maxDepth = -1; // levels of subfolders below the start; -1: any

    // Names come in the lists' lossless form: a byte that is no character matches itself.
    bool leavesOut(QStringView name) const { return excluding && excluded.matches(name); }
    bool listsFile(QStringView name) const { return pattern.matches(name) && !leavesOut(name); }
    bool listsEveryFile() const { return pattern.matchesEverything() && !excluding; }
    // The subfolders of a folder `depth` levels below the start are walked.
    bool goesBelow(int depth) const { return maxDepth < 0 || depth < maxDepth; }

    // The positions of the files listed of a folder's `files`; none, with `all` set, when
    // every one is.
    QList<quint32> filesKept(const NameList &files, bool *all) const;
    // The entries less those an exclusion leaves out (files or folders alike).
    std::shared_ptr<const ListedEntries> withoutExcluded(std::shared_ptr<const ListedEntries> entries) const;
};
