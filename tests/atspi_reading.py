# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader hears: the window read through the accessibility bus (AT-SPI) as Orca
reads it, before and after a tree listing made through the same bus. screen-reader.sh runs it
in an X server and a D-Bus session of its own."""
import os
import subprocess
import sys
import tempfile
import time
import unicodedata

import pyatspi
from gi.repository import GLib

TIMEOUT = 30  # seconds for any one step; a step that takes longer has failed

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL: " + what)
    return condition


def pump_until(condition, what):
    """Runs the event loop (events arrive through it) until condition() holds."""
    context = GLib.MainContext.default()
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        result = condition()
        if result:
            return result
        time.sleep(0.05)
    raise SystemExit("FAIL: no %s within %d s" % (what, TIMEOUT))


def descendants(accessible):
    for child in accessible:
        if child is not None:
            yield child
            yield from descendants(child)


def find(accessible, role, name=None):
    for node in descendants(accessible):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    return None


def text_of(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def labels_of(accessible):
    names = []
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            names += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return names


def reading(window, drive):
    """One line a control: its role, its name, its labels, its text and whether it is ticked,
    as Orca puts them together. The rows of the lists are left out (they are the disk's)."""
    lines = []

    def visit(node, depth):
        role = node.getRoleName()
        if role in ("list item", "table cell"):
            return
        line = "  " * depth + "%s «%s»" % (role, node.name)
        labels = labels_of(node)
        if labels:
            line += " labelled by «%s»" % "».«".join(labels)
        text = text_of(node)
        if text is not None:
            line += " text «%s»" % ("{drive}" if text == drive and drive else text)
        if role in ("radio button", "check box"):
            line += " checked" if node.getState().contains(pyatspi.STATE_CHECKED) else " not checked"
        lines.append(line)
        for child in node:
            if child is not None:
                visit(child, depth + 1)

    visit(window, 0)
    return lines


EXPECTED = """\
frame «Varmeno version 1.0»
  panel «»
    radio button «Filename Only» checked
    radio button «File name with full Path» not checked
    push button «Make List»
    push button «Exit»
    label «{counter}»
    radio button «Folder name  Only» not checked
  image «Varmeno»
  panel «»
    check box «Include all sub folders » {ticked}
    combo box « *.*» labelled by «File Type»
      list «»
      text «» text « *.*»
    list «Files»
    list «Folders»
    combo box «Drives» text «{drive}»
      list «»
    label «File Type»"""


def expected(counter, ticked):
    return EXPECTED.format(counter=counter, ticked="checked" if ticked else "not checked", drive="{drive}").split("\n")


def compare(got, want, when):
    if not check(got == want, "the reading %s differs from the expected one" % when):
        print("--- expected\n" + "\n".join(want) + "\n--- read\n" + "\n".join(got))


def activate(window):
    """Clicks the banner, which takes no focus: the window becomes active, and the control
    that had the focus in it has it again."""
    banner = find(window, "image").queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    pyatspi.Registry.generateMouseEvent(banner.x + banner.width // 2, banner.y + banner.height // 2, "b1c")
    pump_until(lambda: window.getState().contains(pyatspi.STATE_ACTIVE), "active window after a click")


def make_tree(root):
    """Names in several scripts, both forms of é, and folders three deep."""
    files = ["Café.txt", unicodedata.normalize("NFD", "Café.txt"), "日本語 ノート.txt",
             "Ελληνικά/βήτα.txt", "Ελληνικά/deeper/gamma.mp3", "zeta/delta.txt"]
    for name in files:
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write("x")
    return len(files), sorted(name for name in files if "/" not in name)


def main():
    program = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as scratch:
        tree = os.path.join(scratch, "tree")
        entries, top_files = make_tree(tree)
        output = os.path.join(scratch, "listing.txt")
        runtime = os.path.join(scratch, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   LC_ALL="C.UTF-8", XDG_RUNTIME_DIR=runtime)
        # No desktop's theme, so that the save dialog is Qt's own, whose controls are read below.
        for name in ("QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"):
            env.pop(name, None)
        process = subprocess.Popen([program, tree], cwd=scratch, env=env)
        try:
            run(process, tree, entries, top_files, output)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        if not failures:
            expected_bytes = subprocess.run([program, "--list", "names", "--tree", tree], env=env,
                                            stdout=subprocess.PIPE, check=True).stdout
            with open(output, "rb") as f:
                check(f.read() == expected_bytes,
                      "the listing made through the bus differs from varmeno --list names --tree")
    if failures:
        print("%d failed" % len(failures))
        return 1
    print("What a screen reader hears matches.")
    return 0


def run(process, tree, entries, top_files, output):
    def our_app():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == process.pid and app.childCount > 0:
                return app
        return None

    counter_names = []

    def on_name(event):
        try:  # the save dialog's controls are gone by the time some of theirs arrive
            if event.source.getRoleName() == "label" and event.source.parent.getRoleName() == "panel":
                counter_names.append(event.source.name)
        except GLib.Error:
            pass

    pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
    # Whatever gains the focus: a screen reader follows it and says where it has gone. A row
    # is told only when it is the window's own folder list's: the save dialog's side bar and
    # views have rows of their own, which take the focus as the dialog opens.
    focus_gained = []
    folder_list = []

    def on_focus(event):
        try:
            if event.detail1:
                role = event.source.getRoleName()
                if role != "list item" or (folder_list and event.source.parent == folder_list[0]):
                    focus_gained.append("%s «%s»" % (role, event.source.name))
        except GLib.Error:
            pass

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    app = pump_until(our_app, "window on the accessibility bus")
    window = pump_until(lambda: next((top for top in app if top is not None and top.name == "Varmeno version 1.0"), None),
                        "window named Varmeno version 1.0")
    check(window.getRoleName() == "frame", "the window is a frame, not a %s" % window.getRoleName())
    folder_list.append(find(window, "list", "Folders"))

    drives = find(window, "combo box", "Drives")
    if check(drives is not None, "the drive box is named Drives"):
        drive = text_of(drives)
        shown = [item.name for item in drives[0]] if drives.childCount else []
        check(drive in shown and tree.startswith(drive or "?"), "the drive box's text (%r) is the drive of %s" % (drive, tree))
    else:
        drive = None
    compare(reading(window, drive), expected("Entries listed", False), "at start")
    files = find(window, "list", "Files")
    check(files is not None and sorted(item.name for item in files) == top_files,
          "the file list reads the names as they are on disk")

    # A tree listing of names, made as a screen reader's user would: tick, press, name the file.
    include = find(window, "check box")
    include.queryAction().doAction(0)
    pump_until(lambda: include.getState().contains(pyatspi.STATE_CHECKED), "tick in Include all sub folders")
    # With no window manager the window is made active by a click (on the banner), as a user
    # would; then the focus is on Make List, as after Alt+L.
    activate(window)
    make_list = find(window, "push button", "Make List")
    make_list.queryComponent().grabFocus()
    pump_until(lambda: make_list.getState().contains(pyatspi.STATE_FOCUSED), "focus on Make List")
    del focus_gained[:]
    make_list.queryAction().doAction(0)
    dialog = pump_until(lambda: next((top for top in app if top is not None and top.getRoleName() == "dialog"), None),
                        "save dialog")
    name_field = pump_until(lambda: find(dialog, "text", "File name:"), "file name field in the save dialog")
    name_field.queryEditableText().setTextContents(output)
    find(dialog, "push button", "Save").queryAction().doAction(0)

    counter = "Entries listed: %d" % entries
    pump_until(lambda: counter in counter_names, "announcement of the count")
    check(counter_names == [counter], "the counter is announced once, when the listing ends: %r" % counter_names)
    # The folder list follows the walk from folder to folder; the focus does not.
    check(not any(gained.startswith("list item") for gained in focus_gained),
          "no folder row takes the focus during the listing: %r" % focus_gained)
    compare(reading(window, drive), expected(counter, True), "after the listing")
    # The window comes back active, as a window manager would give it back after the dialog.
    activate(window)
    # (Qt also marks the current row of a list as focused, whichever control has the focus.)
    focused = [node.name for node in descendants(window)
               if node.getRoleName() != "list item" and node.getState().contains(pyatspi.STATE_FOCUSED)]
    check(focused == ["Make List"], "the focus is back on Make List after the listing, not on %r" % focused)

    # Another drive in the drive box and back, from the keyboard: the folder list follows, and
    # the focus stays in the box.
    activate(window)
    drives.queryComponent().grabFocus()
    pump_until(lambda: drives.getState().contains(pyatspi.STATE_FOCUSED), "focus on the drive box")
    if len(shown) > 1:
        del focus_gained[:]
        down, up = (0xff54, 0xff52) if shown.index(drive) + 1 < len(shown) else (0xff52, 0xff54)
        for key in (down, up):
            before = text_of(drives)
            pyatspi.Registry.generateKeyboardEvent(key, None, pyatspi.KEY_SYM)
            pump_until(lambda: text_of(drives) != before, "another drive in the drive box")
        check(focus_gained == [], "the focus stays in the drive box, not on %r" % focus_gained)

    find(window, "push button", "Exit").queryAction().doAction(0)
    pump_until(lambda: process.poll() is not None, "end of the program after Exit")
    check(process.returncode == 0, "the program ends with status 0 after Exit (%s)" % process.returncode)


if __name__ == "__main__":
    sys.exit(main())
