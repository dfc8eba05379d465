#!/usr/bin/python3
"""Desktop services that a live test must control, served on the test's private session bus.

- The desktop portal's settings ("org.freedesktop.portal.Settings" at
  "/org/freedesktop/portal/desktop"): ReadOne, Read and ReadAll answer the one setting a test
  sets, "org.freedesktop.appearance" "color-scheme"; anything else is the portal's NotFound.
  With --old-portal the portal predates ReadOne, as version 1 portals do.
- A notification server that records every Notify call, one JSON line per call.
- "org.plenwick.LiveTest" on the portal's object: the test's own controls. SetColorScheme stores a new value and
  emits SettingChanged as a desktop does when the user switches; Calls answers the portal methods
  called so far.

Run by session.py; ends when the bus goes away or on SIGTERM.
"""

import argparse
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PORTAL_PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"
NOT_FOUND = "org.freedesktop.portal.Error.NotFound"
APPEARANCE = "org.freedesktop.appearance"
SCHEME = "color-scheme"
CONTROL = "org.plenwick.LiveTest"


class NotFound(dbus.DBusException):
    _dbus_error_name = NOT_FOUND


class UnknownMethod(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.UnknownMethod"


class Portal(dbus.service.Object):
    def __init__(self, bus, scheme, old):
        super().__init__(bus, PORTAL_PATH)
        self.scheme = scheme
        self.old = old
        self.calls = []

    def value(self, namespace, key, level):
        if namespace != APPEARANCE or key != SCHEME or self.scheme is None:
            raise NotFound("Requested setting not found")
        return dbus.UInt32(self.scheme, variant_level=level)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def ReadOne(self, namespace, key):
        self.calls.append("ReadOne")
        if self.old:
            raise UnknownMethod("No such method 'ReadOne'")
        return self.value(namespace, key, 1)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        # The deprecated form answers the value wrapped in one variant more.
        self.calls.append("Read")
        return self.value(namespace, key, 2)

    @dbus.service.method(SETTINGS, in_signature="as", out_signature="a{sa{sv}}")
    def ReadAll(self, namespaces):
        self.calls.append("ReadAll")
        if self.scheme is None:
            return dbus.Dictionary({}, signature="sa{sv}")
        return dbus.Dictionary({APPEARANCE: dbus.Dictionary({SCHEME: dbus.UInt32(self.scheme)}, signature="sv")},
                               signature="sa{sv}")

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass

    @dbus.service.method(CONTROL, in_signature="u", out_signature="")
    def SetColorScheme(self, scheme):
        self.scheme = int(scheme)
        self.SettingChanged(APPEARANCE, SCHEME, dbus.UInt32(self.scheme, variant_level=1))

    @dbus.service.method(CONTROL, in_signature="", out_signature="as")
    def Calls(self):
        return dbus.Array(self.calls, signature="s")


class Notifications(dbus.service.Object):
    INTERFACE = "org.freedesktop.Notifications"

    def __init__(self, bus, record):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.record = record
        self.last = 0

    @dbus.service.method(INTERFACE, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        self.last += 1
        with open(self.record, "a", encoding="utf-8") as out:
            out.write(json.dumps({"app": str(app), "summary": str(summary), "body": str(body)}) + "\n")
        return dbus.UInt32(self.last)

    @dbus.service.method(INTERFACE, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return dbus.Array(["body"], signature="s")

    @dbus.service.method(INTERFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("plenwick-live", "Plenwick", "1", "1.2")

    @dbus.service.method(INTERFACE, in_signature="u", out_signature="")
    def CloseNotification(self, identifier):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--scheme", type=int, default=None, help="color-scheme: 0, 1 dark, 2 light; none: unset")
    parser.add_argument("--old-portal", action="store_true")
    parser.add_argument("--notifications", required=True, help="file that records Notify calls")
    args = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(args.address)
    loop = GLib.MainLoop()
    keep = [Notifications(bus, args.notifications), Portal(bus, args.scheme, args.old_portal)]
    names = [dbus.service.BusName(name, bus)
             for name in ("org.freedesktop.Notifications", "org.freedesktop.portal.Desktop", CONTROL)]
    bus.call_on_disconnection(lambda _: loop.quit())
    print("ready", flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
