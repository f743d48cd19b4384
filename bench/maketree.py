#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the benchmark's folders, the same ones on every run for the same arguments.
#   maketree.py ascii DIR FOLDERS FILES   FOLDERS folders in three levels, FILES files each,
#                                         named "a0/b1/c2/file 003.dat"
#   maketree.py mixed DIR FOLDERS FILES [SEED]
#                                         the same shape, with names such as people have: case,
#                                         spaces, digits, accents (composed and decomposed),
#                                         Cyrillic, CJK, Hangul, emoji; and a few names in
#                                         Latin-1, whose bytes are not valid UTF-8
#   maketree.py flat DIR COUNT [SEED]     one folder of COUNT files with mixed names
#   maketree.py fanout DIR COUNT [SEED]   one folder of COUNT subfolders with mixed names,
#                                         one file in each
# Prints one line: what it made, how many names are not ASCII, how many files lie in folders
# whose names are not valid UTF-8 (a lister that cannot open such a folder misses them), and a
# digest of every path made, which is the same for the same arguments.
import hashlib
import os
import random
import sys
import unicodedata

WORDS = {
    "ascii": ["Report", "notes", "IMG", "photo", "Budget", "draft", "final", "Holiday",
              "scan", "Invoice", "README", "backup", "Music", "track", "copy", "old", "New",
              "Project", "data", "letter", "summer", "Mom", "work", "x"],
    "accents": ["Café", "résumé", "Müller", "Ångström", "niño", "façade", "Łódź", "Ærøskøbing",
                "crème brûlée", "Señor", "Straße", "Zürich", "naïve", "São Paulo", "Dvořák",
                "Évora", "garçon", "Ölkännchen"],
    "cyrillic": ["Документы", "фото", "Отчёт", "музыка", "Лето", "письмо", "Москва", "Проект",
                 "черновик", "Ёжик", "Україна", "Їжак"],
    "cjk": ["写真", "音楽", "資料", "報告書", "東京", "ファイル", "こんにちは", "北京", "文件夹",
            "사진", "문서", "夏休み", "データ"],
    "emoji": ["🎵", "📁", "😀", "🏖️", "👨‍👩‍👧", "🇫🇷", "🎉", "❤️", "🐱", "📷"],
}
SCRIPTS = ["ascii"] * 9 + ["accents"] * 4 + ["cyrillic"] * 3 + ["cjk"] * 3 + ["emoji"] * 1
JOINS = [" ", " ", " ", "_", "-", "", " - ", ". "]
EXTENSIONS = [".jpg", ".JPG", ".txt", ".pdf", ".mp3", ".docx", ".png", ".tar.gz", "", ".md",
              ".flac", ".odt", ".MOV"]


class Names:
    """Random names, one stream per tree, so that a seed gives the same tree every time."""

    def __init__(self, seed):
        self.random = random.Random(seed)
        self.latin1 = 0

    def word(self):
        r = self.random
        if r.random() < 0.18:
            return r.choice([str(r.randrange(1, 100)), f"{r.randrange(0, 1000):03}",
                             str(r.randrange(1990, 2026)), f"({r.randrange(1, 10)})",
                             f"v{r.randrange(1, 5)}"])
        text = r.choice(WORDS[r.choice(SCRIPTS)])
        return r.choice([text, text, text.lower(), text.upper(), text.title()])

    def name(self, extension, latin1_share):
        r = self.random
        text = r.choice(JOINS).join(self.word() for _ in range(r.choice([1, 1, 2, 2, 2, 3, 4])))
        if r.random() < 0.05:
            text = unicodedata.normalize("NFD", text)  # as copied from a Mac
        text += r.choice(EXTENSIONS) if extension else ""
        if r.random() < latin1_share:
            # Old disks and archives hold names in Latin-1; turned into bytes that way they are
            # not valid UTF-8 wherever they hold an accent.
            base = r.choice(WORDS["accents"])
            self.latin1 += 1
            return base.encode("latin-1", "replace") + f" {r.randrange(1000)}".encode() \
                + (r.choice(EXTENSIONS).encode() if extension else b"")
        return text.encode()

    def unique(self, taken, extension, latin1_share):
        name = self.name(extension, latin1_share)
        while name in taken or len(name) > 200:
            name = self.name(extension, latin1_share) if len(name) > 200 else name + b" 2"
        taken.add(name)
        return name


def ascii_is(name):
    return all(b < 0x80 for b in name)


def valid_utf8(name):
    try:
        name.decode()
        return True
    except UnicodeDecodeError:
        return False


class Maker:
    def __init__(self, kind, seed):
        self.names = Names(seed)
        self.kind = kind
        self.digest = hashlib.sha256()
        self.folders = self.files = self.not_ascii = self.unlisted = 0
        self.root = b""

    def record(self, path):
        self.digest.update(path[len(self.root):] + b"\0")

    def folder(self, parent, name, hidden_by_parent=False):
        path = os.path.join(parent, name)
        os.mkdir(path)
        self.folders += 1
        self.record(path + b"/")
        self.not_ascii += not ascii_is(name)
        return path, hidden_by_parent or not valid_utf8(name)

    def fill(self, path, count, unlisted, taken):
        """Makes COUNT files in PATH, with names not in TAKEN (the names already there)."""
        fd = os.open(path, os.O_RDONLY | os.O_DIRECTORY)
        try:
            for f in range(count):
                if self.kind == "ascii":
                    name = f"file {f:03}.dat".encode()
                else:
                    name = self.names.unique(taken, True, 0.002)
                os.close(os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644, dir_fd=fd))
                self.record(path + b"/" + name)
                self.not_ascii += not ascii_is(name)
        finally:
            os.close(fd)
        self.files += count
        if unlisted:
            self.unlisted += count

    def tree(self, root, folders, per):
        """FOLDERS folders in three levels under ROOT (ROOT counted), PER files in each."""
        os.makedirs(root)
        self.folders = 1
        top = max(1, round(folders ** (1 / 3)))
        levels = [[(root, False, set())]]
        self.fill(root, per, False, levels[0][0][2])
        for depth in range(3):
            below = []
            parents = levels[-1]
            # The last level takes what is left, spread evenly over its parents.
            wanted = top if depth < 2 else -(-(folders - self.folders) // max(1, len(parents)))
            for parent, unlisted, taken in parents:
                for i in range(wanted):
                    if self.folders >= folders:
                        break
                    if self.kind == "ascii":
                        name = f"{'abc'[depth]}{i}".encode()
                    else:
                        # Only a few folders in Latin-1, and only at the bottom, so that a
                        # lister that cannot open them misses few files.
                        share = 0.001 if depth == 2 else 0
                        name = self.names.unique(taken, False, share)
                    path, hidden = self.folder(parent, name, unlisted)
                    # The names in a folder at the bottom are not needed once it is made.
                    names = set()
                    self.fill(path, per, hidden, names)
                    below.append((path, hidden, names if depth < 2 else None))
            levels.append(below)

    def report(self, what):
        print(f"{what}: {self.folders} folders, {self.files} files, "
              f"{self.not_ascii} names not ASCII, {self.names.latin1} in Latin-1 "
              f"({self.unlisted} files in folders whose names are not UTF-8), "
              f"digest {self.digest.hexdigest()[:16]}")


def main(argv):
    kind, root = argv[1], os.fsencode(argv[2])
    if len(argv) < 4:
        print("usage: maketree.py ascii|mixed|flat|fanout DIR ...", file=sys.stderr)
        return 64
    if kind in ("ascii", "mixed"):
        folders, per = int(argv[3]), int(argv[4])
        maker = Maker(kind, int(argv[5]) if len(argv) > 5 else 18)
        maker.root = root
        maker.tree(root, folders, per)
    elif kind == "flat":
        maker = Maker("mixed", int(argv[4]) if len(argv) > 4 else 18)
        maker.root = root
        os.makedirs(root)
        maker.fill(root, int(argv[3]), False, set())
    elif kind == "fanout":
        maker = Maker("mixed", int(argv[4]) if len(argv) > 4 else 18)
        maker.root = root
        os.makedirs(root)
        taken = set()
        for _ in range(int(argv[3])):
            path, hidden = maker.folder(root, maker.names.unique(taken, False, 0.001))
            maker.fill(path, 1, hidden, set())
    else:
        print("usage: maketree.py ascii|mixed|flat|fanout DIR ...", file=sys.stderr)
        return 64
    maker.report(f"{kind} {argv[2]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
