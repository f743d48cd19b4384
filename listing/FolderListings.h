// SPDX-License-Identifier: GPL-3.0-or-later
// The three one-folder listings: one section for the folder the folder list shows.
#pragma once

#include "ListingRows.h"

#include <QString>

class FileList;
class FolderList;
class ListingFile;

struct ListingResult
{
    bool ok = true;
    QString path;   // the listing file
    QString reason; // the system's words when ok is false
};

ListingResult ListFileNames(const QString &outputPath, const FolderList &dir, const FileList &files);
ListingResult ListFilePaths(const QString &outputPath, const FolderList &dir, const FileList &files);
ListingResult ListFolderNames(const QString &outputPath, const FolderList &dir);
// The same entries as rows: the files (for either file listing), or the subfolders.
ListingResult ListFileRows(const QString &outputPath, Listing::Format format, const FolderList &dir,
                           const FileList &files);
ListingResult ListFolderRows(const QString &outputPath, Listing::Format format, const FolderList &dir);

// Each listing into a listing file that is already open and stays so.
void ListFileNames(ListingFile &out, const FolderList &dir, const FileList &files);
void ListFilePaths(ListingFile &out, const FolderList &dir, const FileList &files);
void ListFolderNames(ListingFile &out, const FolderList &dir);
void ListFileRows(ListingFile &out, Listing::Format format, const FolderList &dir, const FileList &files);
void ListFolderRows(ListingFile &out, Listing::Format format, const FolderList &dir);
