// A python script's part for the window tests: `close()` sends the game
// window the window manager's close request, as a title bar's close button
// does. The script sets `window` (the window's identifier) before calling it.
#pragma once

namespace morvek_test {

inline constexpr const char* kX11CloseWindow =
    "def close():\n"
    "    import ctypes\n"
    "    x = ctypes.cdll.LoadLibrary('libX11.so.6')\n"
    "    x.XOpenDisplay.restype = ctypes.c_void_p\n"
    "    x.XOpenDisplay.argtypes = [ctypes.c_char_p]\n"
    "    x.XInternAtom.restype = ctypes.c_ulong\n"
    "    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]\n"
    "    class Message(ctypes.Structure):\n"
    "        _fields_ = [('type', ctypes.c_int), ('serial', ctypes.c_ulong), ('send_event', ctypes.c_int),\n"
    "                    ('display', ctypes.c_void_p), ('window', ctypes.c_ulong), ('message_type', ctypes.c_ulong),\n"
    "                    ('format', ctypes.c_int), ('data', ctypes.c_long * 5)]\n"
    "    class Event(ctypes.Union):\n"
    "        _fields_ = [('xclient', Message), ('pad', ctypes.c_long * 24)]\n"
    "    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,\n"
    "                             ctypes.POINTER(Event)]\n"
    "    x.XFlush.argtypes = [ctypes.c_void_p]\n"
    "    x.XCloseDisplay.argtypes = [ctypes.c_void_p]\n"
    "    d = x.XOpenDisplay(None)\n"
    "    e = Event()\n"
    "    e.xclient.type = 33\n"
    "    e.xclient.window = int(window)\n"
    "    e.xclient.message_type = x.XInternAtom(d, b'WM_PROTOCOLS', 0)\n"
    "    e.xclient.format = 32\n"
    "    e.xclient.data[0] = x.XInternAtom(d, b'WM_DELETE_WINDOW', 0)\n"
    "    x.XSendEvent(d, int(window), 0, 0, ctypes.byref(e))\n"
    "    x.XFlush(d)\n"
    "    x.XCloseDisplay(d)\n";

}  // namespace morvek_test
