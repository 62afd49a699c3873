#!/usr/bin/python3
"""Plays a screen reader's user in front of the real program, through the
accessibility bus (AT-SPI): reads the window's fields and buttons by their
names, presses "Walidatuj" on a large file given on the command line, sees
the progress bar and "Przerwij" while the run goes (the window answers),
answers the verdict and closes the window.
The program runs already; closing it is the caller's.
Usage: screen_reader.py XMLFILE (DISPLAY and the session bus set)."""
import sys
import time

import pyatspi


def wait_for(what, check, timeout=60.0, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            found = check()
        except Exception:  # the tree changes under us while we read it
            found = None
        if found:
            return found
        time.sleep(step)
    sys.exit(f"timed out waiting for {what}")


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name):
    for node in walk(root):
        if node.getRole() == role and node.name == name:
            return node
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "zvSondrex":
            return app
    return None


def main():
    xml_file = sys.argv[1]
    app = wait_for("the program on the accessibility bus", application)
    frame = wait_for("the window", lambda: find(app, pyatspi.ROLE_FRAME, "zvKartelo (0.7)"))

    # Every field and button is read by its name.
    fields = {name: wait_for(f"the field {name}", lambda n=name: find(frame, pyatspi.ROLE_TEXT, n))
              for name in ("Plik XML", "NameSpace", "Schemat XSD")}
    for name in ("Wybierz plik XML", "Wybierz schemat XSD", "Walidatuj"):
        if find(frame, pyatspi.ROLE_PUSH_BUTTON, name) is None:
            sys.exit(f"no button named {name}")
    for role, name in ((pyatspi.ROLE_CHECK_BOX, "Pobierz NameSpace i Schemat XSD z pliku XML"),
                       (pyatspi.ROLE_CHECK_BOX, "inny niż deklaracje"),
                       (pyatspi.ROLE_RADIO_BUTTON, "IXMLDOM"), (pyatspi.ROLE_RADIO_BUTTON, "MSXML6"),
                       (pyatspi.ROLE_RADIO_BUTTON, "Validate.dll")):
        if find(frame, role, name) is None:
            sys.exit(f"no {role} named {name}")
    given = fields["Plik XML"].queryText().getText(0, -1)
    if given != xml_file:
        sys.exit(f"Plik XML holds {given!r}, not the file given on the command line")
    # The run's controls are there, hidden, before any run.
    progress = find(frame, pyatspi.ROLE_PROGRESS_BAR, "Postęp")
    stop = find(frame, pyatspi.ROLE_PUSH_BUTTON, "Przerwij")
    if progress is None or stop is None:
        sys.exit("no progress bar Postęp or button Przerwij")
    if showing(progress) or showing(stop):
        sys.exit("the progress bar or Przerwij shows before any run")

    # The press returns at once, and while the run goes the window shows
    # (and tells the bus about) its progress bar and "Przerwij".
    find(frame, pyatspi.ROLE_PUSH_BUTTON, "Walidatuj").queryAction().doAction(0)
    wait_for("the progress bar during the run", lambda: showing(progress), step=0.01)
    if not showing(stop):
        sys.exit("no Przerwij while the run goes")
    value = progress.queryValue()
    # No maximum: busy, while nothing tells a share (loading, schemas).
    busy = value.maximumValue == 0
    if not busy and (not 0 <= value.currentValue <= 100 or value.maximumValue != 100):
        sys.exit(f"progress {value.currentValue} of {value.maximumValue}")
    shown = "busy" if busy else f"at {value.currentValue:.0f} %"
    print(f"during the run: progress bar {shown}, Przerwij showing")

    # The verdict, answered with its OK button.
    def verdict():
        for node in walk(app):
            if node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT) and showing(node):
                return node
        return None
    box = wait_for("the verdict", verdict, timeout=120)
    texts = [n.name for n in walk(box) if n.getRole() == pyatspi.ROLE_LABEL]
    print("verdict:", " | ".join(t for t in texts if t))
    if not any("zgodna ze schemą XSD" in t for t in texts):
        sys.exit("the verdict does not say the file is valid")
    find(box, pyatspi.ROLE_PUSH_BUTTON, "OK").queryAction().doAction(0)

    walidatuj = wait_for("Walidatuj idle again", lambda: (lambda b: b if b is not None and b.getState().contains(
        pyatspi.STATE_ENABLED) else None)(find(frame, pyatspi.ROLE_PUSH_BUTTON, "Walidatuj")))
    wait_for("the progress bar gone", lambda: not showing(progress))
    print("after the run: Walidatuj enabled, progress bar hidden",
          "and focused" if walidatuj.getState().contains(pyatspi.STATE_FOCUSED) else "")


if __name__ == "__main__":
    main()
