# SPDX-License-Identifier: GPL-3.0-or-later
# Rows as the programs that read them see them: the README's recipes, run as they stand there,
# give back the exact bytes of every path of a tree whose names are not all UTF-8, spaced,
# broken over lines or looking like numbers; pandas and DuckDB where they are installed.
# Usage: rows-readers.py VARMENO README.md
import os
import re
import shutil
import subprocess
import sys
import tempfile

varmeno, readme = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def blocks(language):
    """The README's code blocks in that language, in order."""
    text = open(readme, encoding="utf-8").read()
    return re.findall(r"^```" + language + r"\n(.*?)^```", text, re.S | re.M)


def run(*arguments):
    return subprocess.run([varmeno, *arguments], capture_output=True)


def recipe(code, listing, name):
    """Runs a README recipe on the listing, collecting the `path` of each row it reads."""
    lines = code.replace('"' + name + '"', repr(listing)).splitlines()
    at = next(i for i, line in enumerate(lines) if line.lstrip().startswith("path = "))
    indent = lines[at][: len(lines[at]) - len(lines[at].lstrip())]
    lines.insert(at + 1, indent + "paths.append(path)")
    scope = {"paths": []}
    exec("\n".join(lines), scope)
    return scope["paths"]


work = tempfile.mkdtemp()
try:
    tree = os.path.join(work, "tree").encode()
    made = [b"caf\xe9/sub \xff dir/2024-01-02", b"caf\xe9/plain.txt", b"caf\xe9/d\xe9j\xe0.mp3",
            b"two\nlines/one, two.txt", b"two\nlines/1\xe9", b"007", b"NaN", b"1e5", b"TRUE", b" spaced "]
    for name in made:
        path = os.path.join(tree, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        open(path, "wb").close()
    files = {os.path.join(top, name) for top, _, names in os.walk(tree) for name in names}
    folders = {os.path.join(tree, name) for name in os.listdir(tree) if os.path.isdir(os.path.join(tree, name))}

    python = blocks("python")
    csv_recipe = next(code for code in python if '"music.csv"' in code and "csv.DictReader" in code)
    json_recipe = next(code for code in python if '"music.jsonl"' in code)
    for listing, choice, expected in [("paths.csv", "paths", files), ("folders.csv", "folders", folders)]:
        for suffix, code, name in [(".csv", csv_recipe, "music.csv"), (".jsonl", json_recipe, "music.jsonl")]:
            out = os.path.join(work, listing.replace(".csv", suffix))
            done = run("--list", choice, *(["--tree"] if choice == "paths" else []), "--output", out, tree)
            check(done.returncode == 0, f"{out}: status {done.returncode}, {done.stderr!r}")
            paths = recipe(code, out, name)
            check(set(paths) == expected and len(paths) == len(expected),
                  f"{name} recipe on {choice}: {sorted(set(paths) ^ expected)}")

    try:
        import pandas  # noqa: F401  (not on every machine)
        code = next(code for code in python if "read_csv" in code)
        scope = {}
        exec(code.replace('"music.csv"', repr(os.path.join(work, "paths.csv"))), scope)
        rows = scope["rows"]
        check(set(rows["path"]) == files, "pandas recipe: paths")
        check({"007", "NaN", "1e5", "TRUE"} <= set(rows["name"]), f"pandas recipe: names {list(rows['name'])}")
    except ImportError:
        print("SKIP: pandas is not installed")

    duckdb = shutil.which("duckdb")
    if duckdb:
        for sql in blocks("sql"):
            name = "music.csv" if "music.csv" in sql else "music.jsonl"
            listing = os.path.join(work, "paths" + os.path.splitext(name)[1])
            query = "SELECT hex(path) FROM (" + sql.strip().rstrip(";").replace(name, listing) + ");"
            answer = subprocess.run([duckdb, "-noheader", "-list"], input=query.encode(), capture_output=True)
            paths = {bytes.fromhex(line) for line in answer.stdout.decode().split()}
            check(answer.returncode == 0 and paths == files, f"DuckDB recipe on {name}: {answer.stderr!r}")
    else:
        print("SKIP: duckdb is not installed")

    # A file whose first line is not a header of these rows is left as it was.
    other = os.path.join(work, "other.csv")
    with open(other, "wb") as f:
        f.write(b"x,y\r\n1,2\r\n")
    done = run("--list", "paths", "--output", other, tree)
    check(done.returncode == 1, f"other columns: status {done.returncode}")
    check(done.stderr.startswith(b"varmeno: cannot write file ") and done.stderr.count(b"\n") == 1,
          f"other columns: {done.stderr!r}")
    check(open(other, "rb").read() == b"x,y\r\n1,2\r\n", "other columns: the file changed")
finally:
    shutil.rmtree(work)

print("FAILED" if failures else "OK")
sys.exit(1 if failures else 0)
