#!/usr/bin/python3
# A screen reader's reading of wendle's window, through the accessibility bus
# (AT-SPI) with Debian's pyatspi, as the screen reader check runs it beside
# the window: it finds the application by name, the title bar's palette
# button, the General page's Screen reader switch (named by its row, its
# row's explanation as description, saying a reader listens), the Greeting
# field and its text. Then it asks the check for a Tab and hears the focus
# move on, moves the focus to the field itself and asks for a letter typed
# there (which takes the place of the text the focus selected), hearing the
# value change, and clicks a switch as a screen reader does, hearing it
# checked. On every settings page it reads each slider and stepper's name
# and value range; each kind of dialog the check opens for it is a dialog
# named by its title, its text readable, announced by a focus event as it
# opens; in a note, headings are headings and the caret, followed by its
# events, is counted in the note's whole text.
#
#   screen_reader.py NAME GREETING [PAGE_ID=TITLE...]
#   screen_reader.py --only-read NAME
#
# With --only-read it asks its questions once, registering no listener, as a
# reader that only reads does: the window's tree is there at the first.
#
# Says "ok: WHAT" or "FAILED: WHAT" a line for each check, and "press KEY" or
# "type TEXT" for what the check is to do in the window. Every wait is for
# the result itself, up to a bound only a hung run reaches. Exits 1 when a
# check failed.

import sys
import time

from gi.repository import GLib

# pyatspi registers listeners as it starts: a reader that only reads goes
# without it.
if "--only-read" not in sys.argv:
    import pyatspi

PATIENT = 120.0
failures = 0


def say(ok, what):
    global failures
    if not ok:
        failures += 1
    print(("ok: " if ok else "FAILED: ") + what, flush=True)


def ask(what):
    print(what, flush=True)


def walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        children = list(node)
    except Exception:
        return
    for child in children:
        yield from walk(child, depth + 1)


def role_of(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def eventually(find, what):
    """What `find` gives once it gives something, polling the tree as it
    changes; None past the bound."""
    deadline = time.monotonic() + PATIENT
    while time.monotonic() < deadline:
        try:
            found = find()
        except Exception:
            found = None
        if found is not None:
            return found
        time.sleep(0.1)
    say(False, what + " (not found)")
    return None


def application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def named(app, role, name):
    def find():
        for node in walk(app):
            if role_of(node) == role and node.name == name:
                return node
        return None
    return find


def text_of(node):
    text = node.queryText()
    return text.getText(0, -1)


def hear(event_type, act, heard, what):
    """Listens for `event_type`, does `act`, and runs the loop until
    `heard(event)` or the bound."""
    loop = GLib.MainLoop()
    got = []

    def listener(event):
        try:
            if heard(event):
                got.append(event)
                loop.quit()
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(listener, event_type)
    GLib.idle_add(lambda: (act(), False)[1])
    GLib.timeout_add(int(PATIENT * 1000), loop.quit)
    loop.run()
    pyatspi.Registry.deregisterEventListener(listener, event_type)
    if not got:
        say(False, what + " (nothing heard)")
        return None
    return got[0]


def descendants(node):
    return list(walk(node))[1:]


def value_controls(app):
    return [n for n in walk(app) if role_of(n) in ("slider", "spin button")]


def read_pages(app, pages):
    """Every slider and stepper of every page: a name, and a range that
    holds its value."""
    for page in pages:
        page_id, title = page.split("=", 1)
        ask("open page " + page_id)
        if eventually(named(app, "heading", title), "the " + title + " page's heading") is None:
            continue
        # The heading comes in the frame that lays the page out whole.
        controls = value_controls(app)
        faults = []
        for control in controls:
            value = control.queryValue()
            low, high, now = value.minimumValue, value.maximumValue, value.currentValue
            if not control.name:
                faults.append("an unnamed " + role_of(control))
            if not (low < high and low <= now <= high):
                faults.append("%s \"%s\": %g outside %g..%g" % (role_of(control), control.name, now, low, high))
        say(not faults, "on the %s page, %d sliders and steppers each have a name and a range holding their value%s"
            % (title, len(controls), (": " + "; ".join(faults)) if faults else ""))
        ask("counted %s %d" % (page_id, len(controls)))


DIALOGS = [
    ("trash", "Move \u201cWelcome\u201d to Trash?", "Recently deleted", ""),
    ("approve", "Let \u201cTasks\u201d run?", "It's a plugin you installed.", "Reach the web: api.example.com"),
    ("folder", "Open a folder of notes", "", ""),
    ("connect", "Connect to a server", "Couldn't reach the server", ""),
]


def inside(node, ancestor):
    while node is not None:
        if node == ancestor:
            return True
        try:
            node = node.parent
        except Exception:
            return False
    return False


def read_dialogs(app):
    for kind, title, words, row in DIALOGS:
        def opened(event, title=title):
            source = event.source
            if event.detail1 != 1:
                return False
            node = source
            while node is not None and role_of(node) != "dialog":
                node = node.parent
            return node is not None and node.name == title
        heard = hear("object:state-changed:focused", lambda kind=kind: ask("ask " + kind), opened,
            "a focus event as the " + kind + " dialog opens")
        dialog = eventually(named(app, "dialog", title), "the " + kind + " dialog named \"" + title + "\"")
        if dialog is not None:
            say(heard is not None, "the " + kind + " dialog is announced as it opens: a focus event in \"" + title + "\"")
            texts = []
            for node in descendants(dialog):
                if role_of(node) in ("label", "heading"):
                    try:
                        texts.append(text_of(node))
                    except Exception:
                        pass
            said = " / ".join(t for t in texts if t)
            readable = (title in texts and (not words or words in said) and (not words or words in dialog.description)
                and (not row or row in texts))
            say(readable, "the " + kind + " dialog is named by its title and its text is readable: " + said
                + " (description: " + dialog.description + ")")
        ask("close dialog")
        eventually(lambda title=title: None if named(app, "dialog", title)() else True,
            "the " + kind + " dialog closes")


def read_note(app):
    ask("open note")
    note = eventually(named(app, "text", "Note"), "the note's text")
    if note is None:
        return
    heading = eventually(lambda: next((n for n in descendants(note) if role_of(n) == "heading"), None),
        "a heading in the note")
    if heading is not None:
        say("Start here" in text_of(heading), "the note's heading has the heading role: " + text_of(heading))
    text = note.queryText()
    length = text.characterCount
    moved = hear("object:text-caret-moved", lambda: ask("press ctrl+End"), lambda e: e.detail1 == length,
        "the caret moving to the note's end")
    say(moved is not None and note.queryText().caretOffset == length,
        "after Ctrl+End the caret is at the note's end, offset %d of %d, and the reader heard it move there"
        % (note.queryText().caretOffset, length))
    inserted = hear("object:text-changed:insert", lambda: ask("type x"),
        lambda e: e.detail1 == length and e.detail2 == 1, "the letter typed at the note's end")
    now = note.queryText()
    say(inserted is not None and now.characterCount == length + 1 and now.caretOffset == length + 1,
        "after typing, the insert is told at offset %d and the caret at the text's length: %d of %d"
        % (inserted.detail1 if inserted is not None else -1, now.caretOffset, now.characterCount))


class Plain:
    """A reader's questions over the accessibility bus itself, with no
    toolkit between: pyatspi registers event listeners of its own as it
    starts, and this asks without any."""

    ACCESSIBLE = "org.a11y.atspi.Accessible"

    def __init__(self):
        from gi.repository import Gio
        self.Gio = Gio
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
            GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, -1, None).unpack()[0]
        self.bus = Gio.DBusConnection.new_for_address_sync(address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def call(self, node, interface, method, args=None, reply=None):
        return self.bus.call_sync(node[0], node[1], interface, method, args,
            GLib.VariantType(reply) if reply else None, self.Gio.DBusCallFlags.NONE, int(PATIENT * 1000), None).unpack()

    def prop(self, node, name):
        return self.call(node, "org.freedesktop.DBus.Properties", "Get",
            GLib.Variant("(ss)", (self.ACCESSIBLE, name)), "(v)")[0]

    def children(self, node):
        return self.call(node, self.ACCESSIBLE, "GetChildren", None, "(a(so))")[0]

    def role(self, node):
        return self.call(node, self.ACCESSIBLE, "GetRoleName", None, "(s)")[0]


def only_read(name):
    """Questions asked once each, no listener registered."""
    reader = Plain()
    desktop = ("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")
    app = eventually(lambda: next((a for a in reader.children(desktop) if reader.prop(a, "Name") == name), None),
        "the application " + name + " is on the bus")
    if app is None:
        return 1
    count = reader.prop(app, "ChildCount")
    say(count == 1, "a reader that only reads gets the window at its first question (%d children)" % count)
    if count != 1:
        return 1
    window = reader.children(app)[0]
    title = reader.prop(window, "Name")
    say(reader.role(window) == "frame" and title != "", "its window is a frame named by its title: " + title)

    def find(node, depth=0):
        if depth > 60:
            return None
        if reader.role(node) == "push button" and reader.prop(node, "Name") == "Search notes and commands":
            return node
        for child in reader.children(node):
            found = find(child, depth + 1)
            if found is not None:
                return found
        return None
    say(find(window) is not None, "and reading the tree once finds the palette button")
    return 1 if failures else 0


def main():
    if sys.argv[1] == "--only-read":
        return only_read(sys.argv[2])
    name, greeting = sys.argv[1], sys.argv[2]
    pages = sys.argv[3:]
    app = eventually(lambda: application(name), "the application " + name + " is on the bus")
    if app is None:
        return 1
    say(True, "the application " + name + " is on the bus")
    window = eventually(lambda: app[0] if app.childCount > 0 else None, "the application shows its window")
    if window is None:
        return 1
    say(role_of(window) == "frame", "its window is a frame: " + role_of(window))

    palette = eventually(named(app, "push button", "Search notes and commands"), "the palette button")
    if palette is not None:
        say(True, "the title bar's palette button is a push button named \"Search notes and commands\"")

    reader = eventually(named(app, "check box", "Screen reader"), "the Screen reader switch")
    if reader is not None:
        description = reader.description
        say(description.endswith("One is listening now."),
            "the switch is named by its row, its row's words its description, saying a reader listens: "
            + description)
        states = reader.getState()
        say(states.contains(pyatspi.STATE_CHECKED), "the switch is on")
        say(states.contains(pyatspi.STATE_FOCUSABLE) and states.contains(pyatspi.STATE_ENABLED),
            "the switch can take the focus and is enabled")

    field = eventually(named(app, "entry", "Greeting"), "the Greeting field")
    if field is not None:
        say(text_of(field) == greeting, "the Greeting field holds \"" + greeting + "\": " + text_of(field))

    before = [(role_of(n), n.name) for n in walk(app) if n.getState().contains(pyatspi.STATE_FOCUSED)]
    focused = hear("object:state-changed:focused", lambda: ask("press Tab"),
        lambda e: e.detail1 == 1 and (role_of(e.source), e.source.name) not in before, "a focus event after Tab")
    if focused is not None:
        source = focused.source
        say(source.getState().contains(pyatspi.STATE_FOCUSED),
            "Tab moved the focus from " + str(before) + ", and the reader heard where: a " + role_of(source)
            + " named \"" + source.name + "\"")

    if field is not None:
        def typed():
            field.queryComponent().grabFocus()
            ask("type s")
        changed = hear("object:property-change:accessible-value", typed,
            lambda e: e.source.name == "Greeting" and text_of(e.source) != greeting,
            "the Greeting field's new value")
        if changed is not None:
            value = text_of(changed.source)
            say("s" in value, "a letter typed into the field the reader focused is heard as its new value: " + value)

    webp = eventually(named(app, "check box", "Save pictures as WebP"), "the Save pictures as WebP switch")
    if webp is not None:
        was = webp.getState().contains(pyatspi.STATE_CHECKED)
        clicked = hear("object:state-changed:checked", lambda: webp.queryAction().doAction(0),
            lambda e: e.source.name == "Save pictures as WebP", "the switch clicked by the reader")
        if clicked is not None:
            say(clicked.detail1 == (0 if was else 1), "the reader's click turned it " + ("off" if was else "on"))

    read_pages(app, pages)
    read_dialogs(app)
    read_note(app)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
