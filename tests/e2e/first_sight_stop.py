#!/usr/bin/python3
"""Holds a program at the first sight of its window, as a loaded machine may, before the program can show or move
it: the process that owns the first X window of the given title that is created (its _NET_WM_PID) is stopped at
once, kept stopped for the given time, and continued. Then the window is watched until it is shown away from where it
stood at the stop, so that the caller can tell where the hold came (the window unshown at the stop and moved after
it: before the program centred it). Runs as a process of its own, so that nothing of the caller's delays the stop.

    first_sight_stop.py TITLE SECONDS
Prints "ready" once it watches; "stopped PID window XID at X,Y shown|unshown" (the window as it stood once the stop
held); "continued"; then "shown at X,Y" when the window is mapped (not when it was already shown at the stop) and
"moved to X,Y" for each move after the continue, shown or not, until it is shown away from its place at the stop or
WATCH_SECONDS have passed since the continue; then "done".

WINE (8, X11 driver), as watched for the wizard: its X window is created inside CreateWindowEx at (0,0) (116 x 27),
its title and _NET_WM_PID follow within a few milliseconds, it is resized to the layout's size and, some 20 to 60 ms
after its creation, mapped at (0,0) and moved to the centre some 20 ms later, or moved to the centre first and
mapped there. So the hold comes before the centring only if the holder acts within those milliseconds: the caller
checks that it did (the window unshown at the stop, and moved only after the continue), and a hold that came late
fails its step.
"""

import ctypes
import os
import select
import signal
import sys
import time

_X11 = ctypes.CDLL("libX11.so.6")
_X11.XOpenDisplay.restype = ctypes.c_void_p
_X11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_X11.XDefaultRootWindow.restype = ctypes.c_ulong
_X11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_X11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_X11.XConnectionNumber.argtypes = [ctypes.c_void_p]
_X11.XPending.argtypes = [ctypes.c_void_p]
_X11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_X11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_X11.XInternAtom.restype = ctypes.c_ulong
_X11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_X11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                    ctypes.c_int, ctypes.c_ulong] + [ctypes.c_void_p] * 5
_X11.XFree.argtypes = [ctypes.c_void_p]
_X11.XSetErrorHandler.argtypes = [ctypes.c_void_p]


class _Attributes(ctypes.Structure):
    # XWindowAttributes up to map_state.
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormaps", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("rest", ctypes.c_byte * 64)]


_X11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_Attributes)]

_CREATE_NOTIFY, _MAP_NOTIFY, _CONFIGURE_NOTIFY, _PROPERTY_NOTIFY = 16, 19, 22, 28
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_PROPERTY_CHANGE_MASK = 1 << 22
_IS_UNMAPPED = 0
_ANY_PROPERTY_TYPE = 0
# The events' fields on LP64: type (int, padded), serial, send_event (int, padded), display, then the window the
# event was selected on (for PropertyNotify, the window whose property changed); for CreateNotify, MapNotify and
# ConfigureNotify on the root, the window concerned follows at 40, and CreateNotify's and ConfigureNotify's x and y
# after it.
_EVENT_WINDOW_OFFSET = 32
_WINDOW_OFFSET = 40
_X_OFFSET = 48
# How long the window is watched after the continue.
WATCH_SECONDS = 10

# A window may go between its creation and the reads of it: X errors of those reads are ignored.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)


def _property(display, window, atom):
    kind, form, count, after, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), \
        ctypes.c_void_p()
    if _X11.XGetWindowProperty(display, window, atom, 0, 1024, 0, _ANY_PROPERTY_TYPE, ctypes.byref(kind),
                               ctypes.byref(form), ctypes.byref(count), ctypes.byref(after),
                               ctypes.byref(data)) != 0 or not data.value:
        return None
    size = {8: 1, 16: ctypes.sizeof(ctypes.c_short), 32: ctypes.sizeof(ctypes.c_long)}[form.value]
    value = ctypes.string_at(data.value, count.value * size)
    _X11.XFree(data)
    return value


def _owner(display, window, pid_atom, name_atom, title):
    """The pid of the window's program if the window has the title; None otherwise, or while either is unknown."""
    name = _property(display, window, name_atom)
    pid = _property(display, window, pid_atom)
    if name is None or pid is None or name.decode(errors="replace") != title:
        return None
    return ctypes.c_ulong.from_buffer_copy(pid).value


def _state(display, window):
    attributes = _Attributes()
    if not _X11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        return None
    return attributes.x, attributes.y, attributes.map_state != _IS_UNMAPPED


def main():
    title, hold = sys.argv[1], float(sys.argv[2])
    # The wizard shows its window some 20 to 60 ms after creating it: the holder must run the moment X tells of the
    # window, whatever else the machine runs, so it takes a real-time priority where the system gives one.
    try:
        os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(1))
    except OSError as refused:
        print(f"first_sight_stop: no real-time priority ({refused}); a loaded machine may delay the stop",
              file=sys.stderr, flush=True)
    _X11.XSetErrorHandler(_ERROR_HANDLER)
    display = _X11.XOpenDisplay(None)
    if not display:
        raise SystemExit("first_sight_stop: no X display")
    _X11.XSelectInput(display, _X11.XDefaultRootWindow(display), _SUBSTRUCTURE_NOTIFY_MASK)
    pid_atom = _X11.XInternAtom(display, b"_NET_WM_PID", 0)
    name_atom = _X11.XInternAtom(display, b"_NET_WM_NAME", 0)
    _X11.XSync(display, 0)
    print("ready", flush=True)
    event = ctypes.create_string_buffer(192)
    held = None
    watched_until = None
    # The window's place as last told, and whether it has shown.
    place = None
    shown = False
    while watched_until is None or time.monotonic() < watched_until:
        select.select([_X11.XConnectionNumber(display)], [], [], 0.1)
        while _X11.XPending(display):
            _X11.XNextEvent(display, event)
            kind = ctypes.c_int.from_buffer(event).value
            if held is None and kind in (_CREATE_NOTIFY, _PROPERTY_NOTIFY):
                # A new window's title and pid may be set after it was created: its property changes are watched
                # (selected before the read, so that none falls between).
                offset = _WINDOW_OFFSET if kind == _CREATE_NOTIFY else _EVENT_WINDOW_OFFSET
                window = ctypes.c_ulong.from_buffer(event, offset).value
                if kind == _CREATE_NOTIFY:
                    _X11.XSelectInput(display, window, _PROPERTY_CHANGE_MASK)
                pid = _owner(display, window, pid_atom, name_atom, title)
                if pid:
                    held = window
                    x, y, shown = hold_program(display, window, pid, hold)
                    place = stop = (x, y)
                    watched_until = time.monotonic() + WATCH_SECONDS
            elif held is not None and kind in (_MAP_NOTIFY, _CONFIGURE_NOTIFY) and \
                    ctypes.c_ulong.from_buffer(event, _WINDOW_OFFSET).value == held:
                at = _state(display, held)
                if at is None:
                    continue
                if kind == _MAP_NOTIFY and not shown:
                    shown = True
                    print(f"shown at {at[0]},{at[1]}", flush=True)
                elif kind == _CONFIGURE_NOTIFY and at[:2] != place:
                    print(f"moved to {at[0]},{at[1]}", flush=True)
                place = at[:2]
                if shown and place != stop:
                    watched_until = 0
                    break
    print("done", flush=True)


def hold_program(display, window, pid, hold):
    """Stops the process pid, tells where its window stood once the stop held, continues it after hold seconds; the
    window's position then, and whether it was shown."""
    os.kill(pid, signal.SIGSTOP)
    try:
        # What the program had asked of X before the stop is done by now.
        time.sleep(0.1)
        _X11.XSync(display, 0)
        x, y, mapped = _state(display, window) or (None, None, False)
        print(f"stopped {pid} window {window} at {x},{y} {'shown' if mapped else 'unshown'}", flush=True)
        time.sleep(hold)
    finally:
        os.kill(pid, signal.SIGCONT)
    print("continued", flush=True)
    return x, y, mapped


if __name__ == "__main__":
    main()
