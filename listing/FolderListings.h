// SPDX-License-Identifier: GPL-3.0-or-later
// The three one-folder listings: one section for the folder the folder list shows.
#pragma once

#include <QString>

class FileList;
class FolderList;

struct ListingResult
{
    bool ok = true;
    QString path;   // the listing file
    QString reason; // the system's words when ok is false
};

ListingResult ListFileNames(const QString &outputPath, const FolderList &dir, const FileList &files);
ListingResult ListFilePaths(const QString &outputPath, const FolderList &dir, const FileList &files);
ListingResult ListFolderNames(const QString &outputPath, const FolderList &dir);
