#!/usr/bin/python3
"""Draws the skin's pictures: small flat PNGs for the client (skin/client) and the uninstaller (skin/uninstaller).

Run once with Debian's /usr/bin/python3 (standard library only); the PNGs it writes are committed. Shapes are
sampled 4 x 4 times per pixel for smooth edges, and the output is byte-for-byte the same on every run.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The palette the layouts use too: dark panels, muted violet-grey text, one orange accent.
BACKGROUND = 0xFF292731
PANEL = 0xFF33313D
FIELD = 0xFF1E1D24
BORDER = 0xFF4A4760
TEXT = 0xFFA7A5C5
WHITE = 0xFFFFFFFF
ACCENT = 0xFFF89921
ACCENT_HOT = 0xFFFFAD45
ACCENT_PUSHED = 0xFFD9801A
ACCENT_DISABLED = 0xFF5A5766
RED = 0xFFE5484D
RED_HOT = 0xFFF06A6E
RED_PUSHED = 0xFFC23A3F
GREEN = 0xFF3DD68C

SUBSAMPLES = 4


def with_alpha(colour, alpha):
    return (int(alpha * 255) << 24) | (colour & 0xFFFFFF)


class Canvas:
    """A straight-alpha RGBA picture that shapes are painted onto with source-over blending."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.pixels = [[0.0, 0.0, 0.0, 0.0] for _ in range(width * height)]

    def paint(self, inside, colour):
        """Paints colour (0xAARRGGBB) where inside(x, y) holds, weighted by the share of subsamples inside."""
        sa = ((colour >> 24) & 0xFF) / 255.0
        rgb = [((colour >> shift) & 0xFF) / 255.0 for shift in (16, 8, 0)]
        step = 1.0 / SUBSAMPLES
        offsets = [(i + 0.5) * step for i in range(SUBSAMPLES)]
        for y in range(self.height):
            for x in range(self.width):
                hits = sum(1 for oy in offsets for ox in offsets if inside(x + ox, y + oy))
                if hits == 0:
                    continue
                a = sa * hits / (SUBSAMPLES * SUBSAMPLES)
                pixel = self.pixels[y * self.width + x]
                da = pixel[3]
                out_a = a + da * (1.0 - a)
                for i in range(3):
                    pixel[i] = (rgb[i] * a + pixel[i] * da * (1.0 - a)) / out_a
                pixel[3] = out_a

    def write_png(self, path):
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)
            for pixel in self.pixels[y * self.width:(y + 1) * self.width]:
                rows.extend(int(round(channel * 255)) for channel in pixel)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
        png += chunk(b"IEND", b"")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png)


# Shapes: each returns a test inside(x, y).

def rounded_rect(left, top, right, bottom, radius):
    def inside(x, y):
        if x < left or x > right or y < top or y > bottom:
            return False
        cx = min(max(x, left + radius), right - radius)
        cy = min(max(y, top + radius), bottom - radius)
        return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius
    return inside


def frame(left, top, right, bottom, radius, width):
    outer = rounded_rect(left, top, right, bottom, radius)
    inner = rounded_rect(left + width, top + width, right - width, bottom - width, max(radius - width, 0))
    return lambda x, y: outer(x, y) and not inner(x, y)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width, start_deg=0.0, sweep_deg=360.0):
    """A ring of the given width outside radius r - width, limited to an arc measured clockwise from 12 o'clock."""
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if d2 > r * r or d2 < (r - width) ** 2:
            return False
        if sweep_deg >= 360.0:
            return True
        angle = (math.degrees(math.atan2(x - cx, cy - y)) - start_deg) % 360.0
        return angle <= sweep_deg
    return inside


def segment(x1, y1, x2, y2, width):
    dx, dy = x2 - x1, y2 - y1
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / length2))
        px, py = x1 + t * dx, y1 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2.0) ** 2
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def scaled(points, scale, dx=0.0, dy=0.0):
    return [(x * scale + dx, y * scale + dy) for x, y in points]


# A lightning bolt on a 24-unit grid, the product's mark.
BOLT = [(13, 2), (5, 13.5), (11, 13.5), (9.5, 22), (18.5, 9.5), (12.5, 9.5), (14.5, 2)]


# Pictures. Each function takes the path of the file to write.

def close_button(path, cross, disc=None):
    c = Canvas(20, 20)
    if disc is not None:
        c.paint(circle(10, 10, 10), disc)
    c.paint(segment(6.5, 6.5, 13.5, 13.5, 1.6), cross)
    c.paint(segment(13.5, 6.5, 6.5, 13.5, 1.6), cross)
    c.write_png(path)


def minimise_button(path, line, disc=None):
    c = Canvas(20, 20)
    if disc is not None:
        c.paint(circle(10, 10, 10), disc)
    c.paint(segment(6, 10, 14, 10, 1.6), line)
    c.write_png(path)


def filled_button(path, colour, width=24, height=24, radius=4):
    c = Canvas(width, height)
    c.paint(rounded_rect(0, 0, width, height, radius), colour)
    c.write_png(path)


def outlined_button(path, fill, border, width=24, height=24, radius=4):
    c = Canvas(width, height)
    if fill:
        c.paint(rounded_rect(0, 0, width, height, radius), fill)
    c.paint(frame(0, 0, width, height, radius, 1), border)
    c.write_png(path)


def refresh_button(path, colour):
    c = Canvas(16, 16)
    c.paint(ring(8, 8, 6.5, 1.6, 40, 290), colour)
    c.paint(polygon([(7.5, 0.8), (12.2, 2.4), (8.6, 5.8)]), colour)
    c.write_png(path)


def warning_icon(path):
    c = Canvas(64, 64)
    c.paint(polygon([(32, 6), (60, 56), (4, 56)]), ACCENT)
    c.paint(segment(32, 24, 32, 40, 5), BACKGROUND)
    c.paint(circle(32, 48, 3), BACKGROUND)
    c.write_png(path)


def logo(path):
    c = Canvas(24, 24)
    c.paint(circle(12, 12, 12), ACCENT)
    c.paint(polygon(scaled(BOLT, 0.7, 3.4, 3.6)), WHITE)
    c.write_png(path)


def status_disc(path, accelerating):
    size = 180
    c = Canvas(size, size)
    centre = size / 2.0
    if accelerating:
        for i in range(6):
            c.paint(ring(centre, centre, 90 - i * 2, 2), with_alpha(ACCENT, 0.05 + i * 0.04))
    c.paint(circle(centre, centre, 76), PANEL)
    c.paint(ring(centre, centre, 78, 6), ACCENT if accelerating else BORDER)
    if accelerating:
        c.paint(ring(centre, centre, 66, 3, 300, 100), with_alpha(ACCENT_HOT, 0.8))
    c.paint(polygon(scaled(BOLT, 3.2, centre - 12 * 3.2, centre - 12 * 3.2)), ACCENT if accelerating else TEXT)
    c.write_png(path)


def signal_bars(path):
    c = Canvas(20, 20)
    for i, height in enumerate((6, 10, 14)):
        left = 3 + i * 5.5
        c.paint(rounded_rect(left, 17 - height, left + 3.5, 17, 1), GREEN)
    c.write_png(path)


def check_disc(path, size, colour):
    c = Canvas(size, size)
    s = size / 20.0
    c.paint(circle(size / 2.0, size / 2.0, size / 2.0), colour)
    c.paint(segment(5.5 * s, 10.5 * s, 8.8 * s, 13.6 * s, 1.8 * s), WHITE)
    c.paint(segment(8.8 * s, 13.6 * s, 14.6 * s, 7 * s, 1.8 * s), WHITE)
    c.write_png(path)


def tab_background(path, selected):
    c = Canvas(16, 44)
    c.paint(rounded_rect(0, 0, 16, 44, 0), with_alpha(WHITE, 0.04))
    if selected:
        c.paint(rounded_rect(0, 41, 16, 44, 0), ACCENT)
    c.write_png(path)


def radio(path, border, dot=False):
    c = Canvas(16, 16)
    c.paint(ring(8, 8, 7, 1.4), border)
    if dot:
        c.paint(circle(8, 8, 3.5), border)
    c.write_png(path)


def avatar(path):
    c = Canvas(40, 40)
    c.paint(circle(20, 20, 20), PANEL)
    c.paint(circle(20, 15, 7), TEXT)
    c.paint(lambda x, y: circle(20, 20, 20)(x, y) and circle(20, 38, 13)(x, y), TEXT)
    c.write_png(path)


def trash_disc(path):
    c = Canvas(120, 120)
    c.paint(circle(60, 60, 60), PANEL)
    c.paint(rounded_rect(40, 46, 80, 88, 5), ACCENT)
    c.paint(rounded_rect(34, 37, 86, 42, 2), ACCENT)
    c.paint(rounded_rect(52, 30, 68, 37, 2), ACCENT)
    for x in (51, 60, 69):
        c.paint(segment(x, 54, x, 80, 3), PANEL)
    c.write_png(path)


def progress_fill(path):
    c = Canvas(20, 9)
    c.paint(rounded_rect(-5, 0, 20, 9, 4.5), ACCENT)
    c.write_png(path)


def chat_bubble(path):
    c = Canvas(16, 16)
    c.paint(rounded_rect(1, 2, 15, 12, 3), ACCENT)
    c.paint(polygon([(4, 11), (4, 15), (8, 11)]), ACCENT)
    for x in (5, 8, 11):
        c.paint(circle(x, 7, 1.1), WHITE)
    c.write_png(path)


def vertical_gradient(path, top, bottom, width=8, height=400):
    c = Canvas(width, height)
    for y in range(height):
        t = y / (height - 1)
        colour = 0xFF000000
        for shift in (16, 8, 0):
            a, b = (top >> shift) & 0xFF, (bottom >> shift) & 0xFF
            colour |= int(round(a + (b - a) * t)) << shift
        c.paint(lambda px, py, row=y: row <= py < row + 1, colour)
    c.write_png(path)


def client(name):
    return os.path.join(HERE, "client", name)


def uninstaller(name):
    return os.path.join(HERE, "uninstaller", name)


def main():
    # Pictures the message box names in code.
    close_button(client("btn/close_btn.png"), TEXT)
    close_button(client("btn/close_btn_hot.png"), WHITE, RED)
    filled_button(client("btn/msg_ok_btn.png"), ACCENT, 150, 40)
    outlined_button(client("btn/msg_cancle_btn.png"), None, ACCENT, 150, 40)
    warning_icon(client("bkimage/WarningIcon.png"))
    # Pictures the windows name in code.
    status_disc(client("bk/acc_no_bk.png"), False)
    status_disc(client("bk/acc_ing_bk.png"), True)
    signal_bars(client("bk/line_dely_bk.png"))
    check_disc(client("opt/line_sel_opt.png"), 20, ACCENT)
    # The layouts' own pictures.
    close_button(client("btn/close_btn_pushed.png"), WHITE, RED_PUSHED)
    minimise_button(client("btn/min_btn.png"), TEXT)
    minimise_button(client("btn/min_btn_hot.png"), WHITE, with_alpha(WHITE, 0.15))
    minimise_button(client("btn/min_btn_pushed.png"), WHITE, with_alpha(WHITE, 0.28))
    filled_button(client("btn/primary_normal.png"), ACCENT)
    filled_button(client("btn/primary_hot.png"), ACCENT_HOT)
    filled_button(client("btn/primary_pushed.png"), ACCENT_PUSHED)
    filled_button(client("btn/primary_disabled.png"), ACCENT_DISABLED)
    filled_button(client("btn/danger_normal.png"), RED)
    filled_button(client("btn/danger_hot.png"), RED_HOT)
    filled_button(client("btn/danger_pushed.png"), RED_PUSHED)
    filled_button(client("btn/danger_disabled.png"), ACCENT_DISABLED)
    outlined_button(client("btn/secondary_normal.png"), PANEL, BORDER)
    outlined_button(client("btn/secondary_hot.png"), PANEL, ACCENT)
    outlined_button(client("btn/secondary_pushed.png"), FIELD, ACCENT)
    outlined_button(client("btn/secondary_disabled.png"), PANEL, PANEL)
    refresh_button(client("btn/refresh_normal.png"), TEXT)
    refresh_button(client("btn/refresh_hot.png"), WHITE)
    refresh_button(client("btn/refresh_pushed.png"), ACCENT)
    logo(client("bk/logo.png"))
    avatar(client("bk/avatar.png"))
    outlined_button(client("bk/edit_bk.png"), FIELD, BORDER)
    outlined_button(client("bk/edit_focus_bk.png"), FIELD, ACCENT)
    tab_background(client("opt/tab_hot.png"), False)
    tab_background(client("opt/tab_selected.png"), True)
    radio(client("opt/radio_normal.png"), TEXT)
    radio(client("opt/radio_hot.png"), ACCENT)
    radio(client("opt/radio_selected.png"), ACCENT, True)

    # The uninstaller's archive holds exactly these pictures.
    vertical_gradient(uninstaller("bk/main_bk.png"), 0xFF2E2C38, 0xFF211F27)
    outlined_button(uninstaller("bk/child_wnd_bk.png"), with_alpha(PANEL, 0.6), 0xFF3A3846, 24, 24, 8)
    trash_disc(uninstaller("bk/main_unins_bk.png"))
    check_disc(uninstaller("bk/unins_end_lab.png"), 120, GREEN)
    progress_fill(uninstaller("bk/unins_pro_bk.png"))
    chat_bubble(uninstaller("btn/chat_official_btn.png"))
    close_button(uninstaller("btn/close_btn.png"), TEXT)
    filled_button(uninstaller("btn/nor_btn.png"), ACCENT)
    filled_button(uninstaller("btn/hot_btn.png"), ACCENT_HOT)


if __name__ == "__main__":
    main()
