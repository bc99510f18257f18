#!/usr/bin/python3
"""Holds a program at the first moment its window shows, as a loaded machine may: the process that owns the first
window of the given size that X maps is stopped at once (before it can move the window), kept stopped for the given
time, and continued. Runs as a process of its own, so that nothing of the caller's delays the stop.

    first_sight_stop.py WIDTH HEIGHT SECONDS
Prints "ready" once it watches, "stopped PID at X,Y" (the window's position while stopped), then "continued".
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
_X11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
_X11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                    ctypes.c_int, ctypes.c_ulong] + [ctypes.c_void_p] * 5
_X11.XFree.argtypes = [ctypes.c_void_p]

_MAP_NOTIFY = 19
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_XA_CARDINAL = 6
# XMapEvent on LP64: type (int, padded), serial, send_event (int, padded), display, event, then the mapped window.
_MAPPED_WINDOW_OFFSET = 40


def _geometry(display, window):
    values = [ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()] + [ctypes.c_uint() for _ in range(4)]
    if not _X11.XGetGeometry(display, window, *(ctypes.byref(v) for v in values)):
        return None
    return tuple(v.value for v in values[1:5])


def _pid(display, window, atom):
    kind, form, count, after, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), \
        ctypes.c_void_p()
    if _X11.XGetWindowProperty(display, window, atom, 0, 1, 0, _XA_CARDINAL, ctypes.byref(kind), ctypes.byref(form),
                               ctypes.byref(count), ctypes.byref(after), ctypes.byref(data)) != 0 or not data.value:
        return None
    pid = ctypes.c_ulong.from_address(data.value).value if count.value else None
    _X11.XFree(data)
    return pid


def main():
    size, hold = (int(sys.argv[1]), int(sys.argv[2])), float(sys.argv[3])
    display = _X11.XOpenDisplay(None)
    if not display:
        raise SystemExit("first_sight_stop: no X display")
    _X11.XSelectInput(display, _X11.XDefaultRootWindow(display), _SUBSTRUCTURE_NOTIFY_MASK)
    pid_atom = _X11.XInternAtom(display, b"_NET_WM_PID", 0)
    _X11.XSync(display, 0)
    print("ready", flush=True)
    event = ctypes.create_string_buffer(192)
    while True:
        select.select([_X11.XConnectionNumber(display)], [], [], 1)
        while _X11.XPending(display):
            _X11.XNextEvent(display, event)
            if ctypes.c_int.from_buffer(event).value != _MAP_NOTIFY:
                continue
            window = ctypes.c_ulong.from_buffer(event, _MAPPED_WINDOW_OFFSET).value
            geometry = _geometry(display, window)
            pid = _pid(display, window, pid_atom) if geometry and geometry[2:] == size else None
            if not pid:
                continue
            os.kill(pid, signal.SIGSTOP)
            try:
                # Read once the stop holds: where the window stands while its program can do nothing.
                x, y, _, _ = _geometry(display, window) or (None, None, 0, 0)
                print(f"stopped {pid} at {x},{y}", flush=True)
                time.sleep(hold)
            finally:
                os.kill(pid, signal.SIGCONT)
            print("continued", flush=True)
            return


if __name__ == "__main__":
    main()
