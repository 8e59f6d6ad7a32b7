#!/usr/bin/python3
"""A stand-in for the desktop's org.freedesktop.ScreenSaver service on the
session bus: it answers Inhibit with a cookie and records each call, one name
a line, in the file given (created empty once the name is owned), and the
number of inhibitions not yet given back in FILE.held. An
UnInhibit with a cookie it never gave, or gave back already, is written to
FILE.log as a cookie mismatch."""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.ScreenSaver"


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, record):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.record = record
        self.cookies = set()
        self.next_cookie = 7

    def note(self, text, file=None):
        with open(file or self.record, "a") as out:
            out.write(text + "\n")
        with open(self.record + ".held", "w") as out:
            out.write("%d\n" % len(self.cookies))

    @dbus.service.method(NAME, in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        self.next_cookie += 1
        self.cookies.add(self.next_cookie)
        self.note("Inhibit")
        return self.next_cookie

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        if cookie not in self.cookies:
            self.note("cookie mismatch %d" % cookie, self.record + ".log")
        self.cookies.discard(cookie)
        self.note("UnInhibit")


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    service = ScreenSaver(bus, sys.argv[1])
    open(sys.argv[1], "w").close()
    GLib.MainLoop().run()
    del name, service


if __name__ == "__main__":
    main()
