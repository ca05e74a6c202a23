// A python script's part for the window tests: `window_pixels(window, left,
// top, width, height)` reads a rectangle of the game window, placed where
// xdotool says, from the X server's root as rgb24 rows (the same pixels
// ffmpeg's x11grab reads, with no program started for each look); none
// (b'') once the window or the rectangle is gone. The script defines `tool`
// (xdotool) before calling it.
#pragma once

namespace morvek_test {

inline constexpr const char* kX11WindowPixels =
    "import ctypes\n"
    "_xlib = None\n"
    "def _x11():\n"
    "    global _xlib\n"
    "    if _xlib is None:\n"
    "        x = ctypes.cdll.LoadLibrary('libX11.so.6')\n"
    "        x.XOpenDisplay.restype = ctypes.c_void_p\n"
    "        x.XOpenDisplay.argtypes = [ctypes.c_char_p]\n"
    "        x.XDefaultRootWindow.restype = ctypes.c_ulong\n"
    "        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]\n"
    "        class Image(ctypes.Structure):\n"
    "            _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),\n"
    "                        ('format', ctypes.c_int), ('data', ctypes.c_void_p), ('byte_order', ctypes.c_int),\n"
    "                        ('bitmap_unit', ctypes.c_int), ('bitmap_bit_order', ctypes.c_int),\n"
    "                        ('bitmap_pad', ctypes.c_int), ('depth', ctypes.c_int), ('bytes_per_line', ctypes.c_int),\n"
    "                        ('bits_per_pixel', ctypes.c_int)]\n"
    "        x.XGetImage.restype = ctypes.POINTER(Image)\n"
    "        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,\n"
    "                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]\n"
    "        x.XDestroyImage.argtypes = [ctypes.c_void_p]\n"
    "        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]\n"
    "        # A rectangle off the screen is an X error: no picture, not the\n"
    "        # end of the script.\n"
    "        handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)\n"
    "        x.XSetErrorHandler.argtypes = [ctypes.c_void_p]\n"
    "        x.XSetErrorHandler(ctypes.cast(handler, ctypes.c_void_p))\n"
    "        display = x.XOpenDisplay(None)\n"
    "        _xlib = (x, display, x.XDefaultRootWindow(display), handler)\n"
    "    return _xlib\n"
    "def window_pixels(window, left, top, width, height):\n"
    "    geometry = tool('getwindowgeometry', window)\n"
    "    if 'Position: ' not in geometry: return b''\n"
    "    x, y = geometry.split('Position: ')[1].split()[0].split(',')\n"
    "    xlib, display, root, _ = _x11()\n"
    "    image = xlib.XGetImage(display, root, int(x) + left, int(y) + top, width, height, 0xFFFFFFFF, 2)\n"
    "    xlib.XSync(display, 0)\n"
    "    if not image: return b''\n"
    "    i = image.contents\n"
    "    raw = ctypes.string_at(i.data, i.bytes_per_line * height) if i.bits_per_pixel == 32 else b''\n"
    "    xlib.XDestroyImage(ctypes.cast(image, ctypes.c_void_p))\n"
    "    if not raw: return b''\n"
    "    # 32-bit pixels, lowest byte first (blue) or last, to rgb24.\n"
    "    pixels = b''.join(raw[row * i.bytes_per_line:row * i.bytes_per_line + 4 * width] for row in range(height))\n"
    "    r, g, b = (2, 1, 0) if i.byte_order == 0 else (1, 2, 3)\n"
    "    out = bytearray(width * height * 3)\n"
    "    out[0::3], out[1::3], out[2::3] = pixels[r::4], pixels[g::4], pixels[b::4]\n"
    "    return bytes(out)\n";

}  // namespace morvek_test
