// SPDX-License-Identifier: GPL-3.0-or-later
// The three one-folder listings: one section for the folder the folder list shows.
#pragma once

#include "ListingRows.h"

class FileList;
class FolderList;
class ListingFile;

// Each listing into a listing file that is already open and stays so. ListingChoice says
// which of them a set of choices makes.
void ListFileNames(ListingFile &out, const FolderList &dir, const FileList &files);
void ListFilePaths(ListingFile &out, const FolderList &dir, const FileList &files);
void ListFolderNames(ListingFile &out, const FolderList &dir);
void ListFileRows(ListingFile &out, Listing::Format format, const FolderList &dir, const FileList &files);
void ListFolderRows(ListingFile &out, Listing::Format format, const FolderList &dir);
