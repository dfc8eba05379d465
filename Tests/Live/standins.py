#!/usr/bin/python3
"""Desktop services that a live test must control, served on the test's private session bus.

- The desktop portal's settings ("org.freedesktop.portal.Settings" at
  "/org/freedesktop/portal/desktop"): ReadOne, Read and ReadAll answer the one setting a test
  sets, "org.freedesktop.appearance" "color-scheme"; anything else is the portal's NotFound.
  With --old-portal the portal predates ReadOne, as version 1 portals do.
- A notification server that records every Notify call, one JSON line per call.
- With --tray, a tray host as a desktop's panel is one: "org.kde.StatusNotifierWatcher" with a
  host registered, which is how Qt finds a tray on Linux, and which records the items that
  register; the test then clicks an item as a panel does, by calling its Activate.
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


WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
INTROSPECTABLE = "org.freedesktop.DBus.Introspectable"
PROPERTIES = "org.freedesktop.DBus.Properties"
# Qt learns the watcher's properties from its introspection, which dbus-python leaves out.
WATCHER_XML = f"""<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="{WATCHER}">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="{PROPERTIES}">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{{sv}}" direction="out"/></method>
  </interface>
  <interface name="{INTROSPECTABLE}">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""


class TrayWatcher(dbus.service.Object):
    """The watcher of a panel that shows tray items (StatusNotifierItem), with its host there."""

    def __init__(self, bus):
        super().__init__(bus, WATCHER_PATH)
        self.items = []

    def properties(self):
        return {"RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "IsStatusNotifierHostRegistered": dbus.Boolean(True),
                "ProtocolVersion": dbus.Int32(0)}

    @dbus.service.method(INTROSPECTABLE, in_signature="", out_signature="s")
    def Introspect(self):
        return WATCHER_XML

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[str(name)]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self.properties(), signature="sv")

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names its bus name, or only its object path on the sender's connection.
        name = str(service) if not str(service).startswith("/") else f"{sender}"
        if name not in self.items:
            self.items.append(name)
        self.StatusNotifierItemRegistered(name)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass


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
    parser.add_argument("--tray", action="store_true", help="a panel that shows tray items")
    args = parser.parse_args()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(args.address)
    loop = GLib.MainLoop()
    keep = [Notifications(bus, args.notifications), Portal(bus, args.scheme, args.old_portal)]
    names = [dbus.service.BusName(name, bus)
             for name in ("org.freedesktop.Notifications", "org.freedesktop.portal.Desktop", CONTROL)]
    if args.tray:
        keep.append(TrayWatcher(bus))
        names.append(dbus.service.BusName(WATCHER, bus))
    bus.call_on_disconnection(lambda _: loop.quit())
    print("ready", flush=True)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
