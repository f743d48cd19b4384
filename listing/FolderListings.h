// SPDX-License-Identifier: GPL-3.0-or-later
// The three one-folder listings: one section for the folder the folder list shows.
#pragma once

class FolderList;
class ListedEntries;
class ListingFile;

// Each listing into a listing file that is already open and stays so: `files` are those the
// file list holds, `folders` the folder list's subfolders, less what the listing leaves out.
// ListingChoice says which of them a set of choices makes.
void ListFileNames(ListingFile &out, const FolderList &dir, const ListedEntries &files);
void ListFilePaths(ListingFile &out, const FolderList &dir, const ListedEntries &files);
void ListFolderNames(ListingFile &out, const FolderList &dir, const ListedEntries &folders);
