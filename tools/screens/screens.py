#!/usr/bin/env python3
"""Writes the ten screen templates and the cross-promotion panel (content/Prefabs/UI/*.json) and their art
(content/Sprites/UI/*.svg).

The screens are laid out on the 1080 x 1920 reference canvas. Everything is built from a few
helpers so that buttons, pills and panels look the same on every screen; edit this file and run
it again (python3 tools/screens/screens.py) rather than editing the JSON by hand.

Character pictures come from the character art (Sprites/Characters/<Name>/idle_a, found through
Prefabs/Players/PlayerN); a character whose art is not there yet is shown by a simple stand-in
drawn here (Sprites/UI/standin_N).
"""
import json
import math
import os
import random
import re

CONTENT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "content"))
HERE = os.path.join(CONTENT, "Prefabs", "UI")
SPRITES = os.path.join(CONTENT, "Sprites", "UI")

# ---------------------------------------------------------------------------------------------
# Palette: a night sky with warm accents.
NAVY_DEEP = "#070B22"
NAVY = "#0E1426"
INK = "#141B3D"
INDIGO = "#232C62"
WHITE = "#FFFFFF"
MUTED = "#B9C2F0"
GOLD_TEXT = "#FFD25E"
BROWN_TEXT = "#5A3300"

BUTTON_COLOURS = {
    # name: (face, lip, highlight)
    "gold": ("#FFC23D", "#D98E04", "#FFD978"),
    "violet": ("#6C7BFF", "#4250C8", "#8D99FF"),
    "green": ("#3DD68C", "#22A366", "#6BE6A8"),
    "coral": ("#FF6F73", "#D2444A", "#FF9A9C"),
    "night": ("#2F3A78", "#1A2250", "#3E4A93"),
}

# ---------------------------------------------------------------------------------------------
# SVG art.

def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n{body}\n</svg>\n')


def write_sprite(name, text):
    with open(os.path.join(SPRITES, name + ".svg"), "w", encoding="utf-8") as f:
        f.write(text)


# Nine-sliced buttons: a face over a darker lip; pressed, the face sits down on the lip.
BTN_W, BTN_H, BTN_LIP = 160, 150, 16
BTN_BORDER = [52, 56, 52, 52]  # left, bottom, right, top in sprite pixels


def wide_button(colour, pressed):
    face, lip, hi = BUTTON_COLOURS[colour]
    drop = BTN_LIP - 4 if pressed else 0
    top = 4 + drop
    fh = BTN_H - 8 - BTN_LIP
    body = [
        f'<rect x="4" y="{4 + BTN_LIP}" width="{BTN_W - 8}" height="{fh}" rx="44" fill="{lip}"/>',
        f'<rect x="4" y="{top}" width="{BTN_W - 8}" height="{fh}" rx="44" fill="{face}"/>',
        f'<rect x="22" y="{top + 12}" width="{BTN_W - 44}" height="18" rx="9" fill="{hi}" '
        f'opacity="{0.45 if pressed else 0.8}"/>',
    ]
    return svg(BTN_W, BTN_H, "\n".join(body))


# Round icon buttons, icons drawn on the face (a 100 x 100 box centred on it).
RB = 170  # sprite size: face radius 76 with the lip below


def round_button(colour, icon, pressed):
    face, lip, hi = BUTTON_COLOURS[colour]
    cy = 90 if pressed else 80
    body = [
        f'<circle cx="85" cy="94" r="78" fill="{lip}"/>',
        f'<circle cx="85" cy="{cy}" r="78" fill="{face}"/>',
        f'<path d="M37 {cy - 30} A56 56 0 0 1 107 {cy - 58}" fill="none" stroke="{hi}" '
        f'stroke-width="10" stroke-linecap="round" opacity="{0.45 if pressed else 0.85}"/>',
        f'<g transform="translate(35 {cy - 50})">{ICONS[icon]("#FFFFFF")}</g>',
    ]
    return svg(RB, RB, "\n".join(body))


def stroke(d, c, w=10):
    return (f'<path d="{d}" fill="none" stroke="{c}" stroke-width="{w}" stroke-linecap="round" '
            f'stroke-linejoin="round"/>')


ICONS = {
    "play": lambda c: f'<path d="M38 26 L76 50 L38 74 Z" fill="{c}" stroke="{c}" stroke-width="10" '
                      f'stroke-linejoin="round"/>',
    "pause": lambda c: f'<rect x="30" y="24" width="15" height="52" rx="6" fill="{c}"/>'
                       f'<rect x="55" y="24" width="15" height="52" rx="6" fill="{c}"/>',
    "sound_on": lambda c: f'<path d="M18 40 H32 L52 24 V76 L32 60 H18 Z" fill="{c}" stroke="{c}" '
                          f'stroke-width="6" stroke-linejoin="round"/>'
                          + stroke("M64 38 Q72 50 64 62", c, 8) + stroke("M74 28 Q90 50 74 72", c, 8),
    "sound_off": lambda c: f'<path d="M18 40 H32 L52 24 V76 L32 60 H18 Z" fill="{c}" stroke="{c}" '
                           f'stroke-width="6" stroke-linejoin="round"/>'
                           + stroke("M64 38 L84 62", c, 9) + stroke("M84 38 L64 62", c, 9),
    "globe": lambda c: f'<circle cx="50" cy="50" r="31" fill="none" stroke="{c}" stroke-width="7"/>'
                       f'<ellipse cx="50" cy="50" rx="13" ry="31" fill="none" stroke="{c}" stroke-width="6"/>'
                       + stroke("M20 50 H80", c, 6) + stroke("M26 34 H74", c, 5) + stroke("M26 66 H74", c, 5),
    "power": lambda c: stroke("M35 31 A27 27 0 1 0 65 31", c, 10) + stroke("M50 20 V48", c, 10),
    "home": lambda c: stroke("M20 50 L50 23 L80 50", c, 10)
                      + f'<path d="M30 46 V78 H70 V46 L50 28 Z" fill="{c}"/>'
                      + '<rect x="43" y="58" width="14" height="20" rx="3" fill="#000000" opacity="0.25"/>',
    "retry": lambda c: stroke("M74 44 A25 25 0 1 0 70 64", c, 10)
                       + f'<path d="M60 40 L82 26 L84 50 Z" fill="{c}" stroke="{c}" stroke-width="4" '
                         f'stroke-linejoin="round"/>',
    "back": lambda c: stroke("M60 24 L34 50 L60 76", c, 13),
    "next": lambda c: stroke("M40 24 L66 50 L40 76", c, 13),
    "video": lambda c: f'<rect x="16" y="30" width="50" height="40" rx="9" fill="{c}"/>'
                       f'<path d="M70 44 L86 33 V67 L70 56 Z" fill="{c}" stroke="{c}" stroke-width="4" '
                       f'stroke-linejoin="round"/>',
    "person": lambda c: f'<circle cx="50" cy="35" r="15" fill="{c}"/>'
                        f'<path d="M24 78 Q24 54 50 54 Q76 54 76 78 Z" fill="{c}"/>',
    "check": lambda c: stroke("M26 52 L43 68 L74 34", c, 12),
}


def coin(size=100):
    return svg(size, size, f'''<circle cx="50" cy="53" r="44" fill="#C77A00"/>
<circle cx="50" cy="48" r="44" fill="#FFC23D"/>
<circle cx="50" cy="48" r="33" fill="none" stroke="#FFE08A" stroke-width="5"/>
<path d="M50 27 L56 42 L72 43 L60 53 L64 69 L50 60 L36 69 L40 53 L28 43 L44 42 Z" fill="#FFF1C2"/>''')


def trophy():
    return svg(100, 100, '''<path d="M22 20 H10 Q10 44 30 46" fill="none" stroke="#FFC23D" stroke-width="7" stroke-linecap="round"/>
<path d="M78 20 H90 Q90 44 70 46" fill="none" stroke="#FFC23D" stroke-width="7" stroke-linecap="round"/>
<path d="M24 12 H76 V34 Q76 62 50 64 Q24 62 24 34 Z" fill="#FFC23D"/>
<path d="M34 18 V34 Q34 50 46 55" fill="none" stroke="#FFE08A" stroke-width="6" stroke-linecap="round"/>
<rect x="43" y="62" width="14" height="14" fill="#D98E04"/>
<rect x="28" y="74" width="44" height="16" rx="5" fill="#D98E04"/>''')


def star_badge():
    # The "selected" marker of a character card: a gold badge with a check.
    return svg(120, 120, '''<circle cx="60" cy="64" r="50" fill="#C77A00"/>
<circle cx="60" cy="58" r="50" fill="#FFC23D"/>
<circle cx="60" cy="58" r="40" fill="none" stroke="#FFE08A" stroke-width="5"/>
<path d="M38 60 L53 74 L82 42" fill="none" stroke="#FFFFFF" stroke-width="12" stroke-linecap="round" stroke-linejoin="round"/>''')


def padlock():
    return svg(100, 110, '''<path d="M30 50 V34 A20 20 0 0 1 70 34 V50" fill="none" stroke="#C9D1FF" stroke-width="11"/>
<rect x="16" y="48" width="68" height="56" rx="14" fill="#1A2250"/>
<rect x="16" y="44" width="68" height="56" rx="14" fill="#FFC23D"/>
<circle cx="50" cy="66" r="8" fill="#7A4A00"/>
<rect x="46" y="68" width="8" height="16" rx="3" fill="#7A4A00"/>''')


def panel(fill, stroke_c, opacity, name_stroke=4):
    return svg(120, 120, f'''<rect x="3" y="3" width="114" height="114" rx="40" fill="{fill}" fill-opacity="{opacity}"
 stroke="{stroke_c}" stroke-width="{name_stroke}"/>''')


def gold_panel():
    return svg(120, 120, '''<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#4A2F7A"/><stop offset="1" stop-color="#2A1D52"/></linearGradient></defs>
<rect x="4" y="4" width="112" height="112" rx="40" fill="url(#g)" stroke="#FFC23D" stroke-width="7"/>
<rect x="14" y="14" width="92" height="92" rx="32" fill="none" stroke="#FFE08A" stroke-width="2" opacity="0.6"/>''')


def card(pressed):
    drop = 10 if pressed else 0
    return svg(140, 150, f'''<defs><linearGradient id="c" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="{'#34409A' if not pressed else '#2C3788'}"/><stop offset="1" stop-color="#1E275E"/></linearGradient></defs>
<rect x="4" y="18" width="132" height="128" rx="46" fill="#121A45"/>
<rect x="4" y="{4 + drop}" width="132" height="128" rx="46" fill="url(#c)" stroke="#5563C9" stroke-width="4"/>''')


def pill(fill, opacity):
    return svg(100, 100, f'<rect x="2" y="2" width="96" height="96" rx="48" fill="{fill}" '
                         f'fill-opacity="{opacity}" stroke="#3A4690" stroke-width="3"/>')


def lang_button(selected, pressed):
    face, lip = ("#6C7BFF", "#4250C8") if selected else ("#2A3470", "#161D48")
    drop = 12 if pressed else 0
    top = 4 + drop
    mark = ('<circle cx="{cx}" cy="{cy}" r="24" fill="#FFC23D"/>'
            '<path d="M{a} {b} L{c} {d} L{e} {f}" fill="none" stroke="#FFFFFF" stroke-width="7" '
            'stroke-linecap="round" stroke-linejoin="round"/>') if selected else \
           '<circle cx="{cx}" cy="{cy}" r="22" fill="none" stroke="#7F8AD6" stroke-width="6"/>'
    cx, cy = 196, top + 61
    mark = mark.format(cx=cx, cy=cy, a=cx - 11, b=cy + 1, c=cx - 3, d=cy + 9, e=cx + 12, f=cy - 8)
    ring = 'stroke="#FFC23D" stroke-width="5"' if selected else 'stroke="#3A4690" stroke-width="3"'
    return svg(260, 150, f'''<rect x="4" y="20" width="252" height="122" rx="44" fill="{lip}"/>
<rect x="4" y="{top}" width="252" height="122" rx="44" fill="{face}" {ring}/>
{mark}''')


def sky(w, h, seed, moon, mountains=True):
    rnd = random.Random(seed)
    stars = []
    for _ in range(90):
        x, y = rnd.uniform(10, w - 10), rnd.uniform(10, h * 0.75)
        r = rnd.choice([1.6, 2.2, 2.8, 3.6])
        o = rnd.uniform(0.35, 0.95)
        stars.append(f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r}" fill="#FFFFFF" opacity="{o:.2f}"/>')
    for _ in range(7):  # a few twinkles
        x, y = rnd.uniform(60, w - 60), rnd.uniform(60, h * 0.6)
        s = rnd.uniform(9, 15)
        stars.append(f'<path d="M{x:.0f} {y - s:.0f} L{x + s * 0.25:.0f} {y - s * 0.25:.0f} L{x + s:.0f} {y:.0f} '
                     f'L{x + s * 0.25:.0f} {y + s * 0.25:.0f} L{x:.0f} {y + s:.0f} L{x - s * 0.25:.0f} {y + s * 0.25:.0f} '
                     f'L{x - s:.0f} {y:.0f} L{x - s * 0.25:.0f} {y - s * 0.25:.0f} Z" fill="#FFF4C8"/>')
    hills = ""
    if mountains:
        hills = (f'<path d="M0 {h - 330} L170 {h - 470} L330 {h - 350} L520 {h - 560} L700 {h - 380} L860 {h - 500} '
                 f'L{w} {h - 360} V{h} H0 Z" fill="#1B2256"/>'
                 f'<path d="M0 {h - 200} L220 {h - 320} L430 {h - 230} L640 {h - 360} L840 {h - 240} L{w} {h - 300} '
                 f'V{h} H0 Z" fill="#131A44"/>')
    moon_svg = (f'<circle cx="{w - 190}" cy="250" r="92" fill="#FFF1C2"/>'
                f'<circle cx="{w - 152}" cy="222" r="84" fill="#0B1130"/>') if moon else ""
    return svg(w, h, f'''<defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="{NAVY_DEEP}"/><stop offset="0.55" stop-color="#16205A"/>
<stop offset="1" stop-color="#34357E"/></linearGradient></defs>
<rect x="0" y="0" width="{w}" height="{h}" fill="url(#s)"/>
{moon_svg}
{''.join(stars)}
{hills}''')


def scrim(top):
    a, b = ("0.92", "0") if top else ("0", "0.92")
    return svg(16, 200, f'''<defs><linearGradient id="m" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="{NAVY_DEEP}" stop-opacity="{a}"/><stop offset="1" stop-color="{NAVY_DEEP}" stop-opacity="{b}"/>
</linearGradient></defs><rect x="0" y="0" width="16" height="200" fill="url(#m)"/>''')


def emblem():
    # The game's mark: an arrow climbing out of a ring of stars.
    return svg(240, 240, '''<circle cx="120" cy="126" r="104" fill="#1A2250"/>
<circle cx="120" cy="120" r="104" fill="#2F3A78" stroke="#6C7BFF" stroke-width="6"/>
<path d="M120 42 L176 108 H142 V182 H98 V108 H64 Z" fill="#FFC23D" stroke="#FFC23D" stroke-width="10" stroke-linejoin="round"/>
<path d="M120 60 L150 96" fill="none" stroke="#FFE08A" stroke-width="8" stroke-linecap="round"/>
<circle cx="52" cy="70" r="6" fill="#FFF4C8"/><circle cx="190" cy="62" r="5" fill="#FFF4C8"/>
<circle cx="196" cy="170" r="4" fill="#FFF4C8"/><circle cx="44" cy="168" r="4" fill="#FFF4C8"/>''')


def dot():
    return svg(60, 60, '<circle cx="30" cy="30" r="26" fill="#FFC23D"/><circle cx="24" cy="23" r="8" fill="#FFE08A"/>')


def confetti():
    return svg(64, 64, '<path d="M32 2 L40 24 L62 32 L40 40 L32 62 L24 40 L2 32 L24 24 Z" fill="#FFFFFF"/>')


def tap_hand():
    return svg(200, 220, '''<circle cx="84" cy="60" r="52" fill="none" stroke="#FFFFFF" stroke-width="6" opacity="0.45"/>
<circle cx="84" cy="60" r="30" fill="none" stroke="#FFFFFF" stroke-width="6" opacity="0.8"/>
<path d="M70 60 Q70 46 84 46 Q98 46 98 60 V112 Q106 100 118 104 Q128 98 138 106 Q148 100 158 110 Q166 116 166 132
 V160 Q166 206 120 210 H104 Q80 210 66 190 L36 148 Q28 134 40 128 Q52 122 62 134 L70 144 Z"
 fill="#FFFFFF" stroke="#2F3A78" stroke-width="7" stroke-linejoin="round"/>
<path d="M118 106 V140 M138 108 V142" fill="none" stroke="#2F3A78" stroke-width="5" stroke-linecap="round"/>''')


STANDIN = [
    # body, belly, accessory
    ("#FF9F43", "#FFD3A1", "cap"),
    ("#4FD1C5", "#B8F1EB", "glasses"),
    ("#FF6FA8", "#FFC6DD", "band"),
    ("#9AA7C7", "#DCE3F5", "antenna"),
    ("#8E6CFF", "#CFC2FF", "hat"),
]


def standin(i):
    body, belly, acc = STANDIN[i]
    extra = {
        "cap": '<path d="M52 86 Q100 30 148 86 Z" fill="#2F3A78"/><rect x="120" y="76" width="50" height="14" rx="7" fill="#2F3A78"/>',
        "glasses": '<circle cx="78" cy="118" r="22" fill="none" stroke="#1A2250" stroke-width="7"/>'
                   '<circle cx="122" cy="118" r="22" fill="none" stroke="#1A2250" stroke-width="7"/>'
                   '<path d="M100 118 H100" stroke="#1A2250" stroke-width="7"/>',
        "band": '<rect x="42" y="78" width="116" height="18" rx="9" fill="#FFFFFF"/>'
                '<circle cx="100" cy="87" r="8" fill="#E2335A"/>',
        "antenna": '<path d="M100 64 V30" stroke="#5C6687" stroke-width="7" stroke-linecap="round"/>'
                   '<circle cx="100" cy="26" r="11" fill="#FFC23D"/>',
        "hat": '<path d="M40 84 Q100 54 160 84 L150 92 Q100 74 50 92 Z" fill="#1A2250"/>'
               '<path d="M64 80 Q100 18 136 80 Z" fill="#1A2250"/><circle cx="100" cy="62" r="7" fill="#FFFFFF"/>',
    }[acc]
    return svg(200, 240, f'''<ellipse cx="100" cy="228" rx="60" ry="9" fill="#000000" opacity="0.25"/>
<rect x="62" y="196" width="28" height="30" rx="12" fill="{body}"/>
<rect x="110" y="196" width="28" height="30" rx="12" fill="{body}"/>
<rect x="40" y="68" width="120" height="148" rx="60" fill="{body}"/>
<ellipse cx="100" cy="168" rx="40" ry="36" fill="{belly}"/>
<circle cx="78" cy="118" r="14" fill="#FFFFFF"/><circle cx="122" cy="118" r="14" fill="#FFFFFF"/>
<circle cx="81" cy="121" r="7" fill="#1A2250"/><circle cx="125" cy="121" r="7" fill="#1A2250"/>
<circle cx="64" cy="144" r="8" fill="#FF7A9C" opacity="0.6"/><circle cx="136" cy="144" r="8" fill="#FF7A9C" opacity="0.6"/>
<path d="M88 148 Q100 158 112 148" fill="none" stroke="#1A2250" stroke-width="5" stroke-linecap="round"/>
<rect x="28" y="130" width="22" height="46" rx="11" fill="{body}"/><rect x="150" y="130" width="22" height="46" rx="11" fill="{body}"/>
{extra}''')


def write_art():
    os.makedirs(SPRITES, exist_ok=True)
    for colour in WIDE_BUTTON_COLOURS:
        write_sprite(f"button_{colour}", wide_button(colour, False))
        write_sprite(f"button_{colour}_pressed", wide_button(colour, True))
    for name, colour, icon in ROUND_BUTTONS:
        write_sprite(f"round_{name}", round_button(colour, icon, False))
        write_sprite(f"round_{name}_pressed", round_button(colour, icon, True))
    write_sprite("coin", coin())
    write_sprite("trophy", trophy())
    write_sprite("selected_badge", star_badge())
    write_sprite("padlock", padlock())
    write_sprite("panel", panel(INK, "#3A4690", 0.92))
    write_sprite("panel_gold", gold_panel())
    write_sprite("card", card(False))
    write_sprite("card_pressed", card(True))
    write_sprite("pill", pill(INK, 0.88))
    write_sprite("lang_selected", lang_button(True, False))
    write_sprite("lang_selected_pressed", lang_button(True, True))
    write_sprite("lang_deselected", lang_button(False, False))
    write_sprite("lang_deselected_pressed", lang_button(False, True))
    write_sprite("sky", sky(1080, 1920, 11, False))
    write_sprite("sky_moon", sky(1080, 1920, 11, True))
    write_sprite("scrim_top", scrim(True))
    write_sprite("scrim_bottom", scrim(False))
    write_sprite("emblem", emblem())
    write_sprite("dot", dot())
    write_sprite("confetti", confetti())
    write_sprite("tap_hand", tap_hand())


# The wide buttons' colours ("night" is the round icon buttons' alone).
WIDE_BUTTON_COLOURS = ["gold", "violet", "green", "coral"]

ROUND_BUTTONS = [
    # sprite name, colour, icon
    ("exit", "coral", "power"),
    ("sound_on", "night", "sound_on"),
    ("sound_off", "night", "sound_off"),
    ("language", "night", "globe"),
    ("pause", "night", "pause"),
    ("back", "violet", "back"),
    ("prev", "violet", "back"),
    ("next", "violet", "next"),
]

# ---------------------------------------------------------------------------------------------
# Template helpers.


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5), anchor_max=None):
    return {"type": "RectTransform", "anchorMin": list(anchor),
            "anchorMax": list(anchor_max if anchor_max else anchor), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def stretch(inset=(0, 0, 0, 0), pivot=(0.5, 0.5)):
    """Fills the parent, inset by left, bottom, right, top."""
    l, b, r, t = inset
    return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": list(pivot),
            "anchoredPosition": [(l - r) * 0.5, (b - t) * 0.5], "sizeDelta": [-(l + r), -(b + t)]}


def fill(pivot=(0.5, 0.5)):
    """Covers the whole screen, reaching over the safe area's insets and a wide screen's sides."""
    r = stretch(pivot=pivot)
    r["fillScreen"] = True
    return r


def wide(rt):
    """Reaches across a wide screen from edge to edge, keeping its height and place."""
    rt["fillScreenWidth"] = True
    return rt


def on_wide(o, anchor=None, pos=None, size=None, pivot=None, anchor_max=None, scale=None):
    """Gives an element (an object or its rect transform) a place of its own on a landscape
    screen, where the canvas covers the whole safe area, WIDE_HEIGHT units high and at least
    WIDE_MIN_WIDTH wide (anchors at 0.25 and 0.75 centre its halves); what is not given stays as
    on a portrait screen."""
    rt = o["components"][0] if "components" in o else o
    rt["wide"] = True
    rt["wideAnchorMin"] = list(anchor) if anchor is not None else rt["anchorMin"]
    rt["wideAnchorMax"] = list(anchor_max or anchor) if anchor is not None else rt["anchorMax"]
    rt["widePivot"] = list(pivot) if pivot is not None else rt["pivot"]
    rt["widePosition"] = list(pos) if pos is not None else rt["anchoredPosition"]
    rt["wideSize"] = list(size) if size is not None else rt["sizeDelta"]
    if scale is not None:
        rt["wideScale"] = scale
    return o


# The landscape canvas: its height in units and the narrowest it gets (the game's
# WIDE_LAYOUT_HEIGHT and WIDE_LAYOUT_ASPECT). The advertising banner keeps its band at the
# bottom (AD_BANNER_HEIGHT), so what is centred stands in the rest, WIDE_FREE_CENTRE above the
# canvas's middle.
WIDE_HEIGHT = 960
WIDE_MIN_WIDTH = 1632
WIDE_FREE_CENTRE = 75
# A card that gets two columns on a landscape screen: its size there.
WIDE_CARD = (1600, 780)


def obj(name, rt, comps=(), children=(), active=True, position=None):
    o = {"name": name}
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = list(position)
    o["components"] = [rt] + list(comps)
    if children:
        o["children"] = list(children)
    return o


def image(sprite=None, color=WHITE, border=None, raycast=False, preserve=False):
    c = {"type": "Image", "color": color, "raycastTarget": raycast}
    if sprite:
        c["sprite"] = "Sprites/UI/" + sprite if "/" not in sprite else sprite
    if border:
        c["border"] = border
    if preserve:
        c["preserveAspect"] = True
    return c


def text(size, color=WHITE, align="MiddleCenter", bold=True, value="", wrap=True):
    t = {"type": "Text", "fontSize": size, "color": color, "alignment": align, "bold": bold, "wrap": wrap}
    if value:
        t["text"] = value
    return t


def label(key, rt, size, color=WHITE, align="MiddleCenter", bold=True, active=True):
    """A self-localising label: its object's name is the key of its text."""
    return obj(key, rt, [text(size, color, align, bold), {"type": "UiTextAutoSetup"}], active=active)


def number(name, rt, size, color=WHITE, align="MiddleCenter", value="0"):
    """A label the screen's code writes a number (or "Stage N") into."""
    return obj(name, rt, [text(size, color, align, True, value, wrap=False)])


def button_comp(pressed_sprite, bindings=None):
    b = {"type": "Button", "pressedSprite": "Sprites/UI/" + pressed_sprite,
         "pressedColor": "#F2F2F2", "disabledColor": "#8C8C8CB0"}
    if bindings:
        b["onClick"] = bindings
    return b


def wide_button_obj(name, rt, colour, key=None, key_size=64, icon=None, icon_size=84, active=True,
                    text_color=None, bindings=None):
    """A nine-sliced button with a label, and an optional glyph on its left."""
    tc = text_color or (BROWN_TEXT if colour == "gold" else WHITE)
    kids = []
    # The face spans the sprite's top 130 of 150 pixels (the lip takes the rest), so content sits
    # 8 units above the rectangle's middle.
    left = 24
    if icon:
        kids.append(obj("Icon", rect((0, 0.5), (34 + icon_size * 0.5, 8), (icon_size, icon_size)),
                        [image(icon, preserve=True)]))
        left = 44 + icon_size
    if key:
        kids.append(label(key, stretch((left, 20, 30, 4)), key_size, tc))
    return obj(name, rt, [image(f"button_{colour}", border=BTN_BORDER, raycast=True),
                          button_comp(f"button_{colour}_pressed", bindings)], kids, active=active)


def round_button_obj(name, rt, sprite, active=True, bindings=None):
    return obj(name, rt, [image(f"round_{sprite}", raycast=True, preserve=True),
                          button_comp(f"round_{sprite}_pressed", bindings)], active=active)


def pill_obj(name, rt, icon, value_name, value, size=56, color=WHITE, caption_key=None):
    """A rounded pill with an icon on the left and a number (optionally a caption above it)."""
    h = rt["sizeDelta"][1]
    kids = [obj("Icon", rect((0, 0.5), (h * 0.5 + 6, 0), (h * 0.72, h * 0.72)), [image(icon, preserve=True)])]
    if caption_key:
        kids.append(label(caption_key, stretch((h + 10, h * 0.52, 24, 6)), size * 0.5, MUTED, "MiddleLeft"))
        kids.append(number(value_name, stretch((h + 10, 6, 24, h * 0.40)), size, color, "MiddleLeft", value))
    else:
        kids.append(number(value_name, stretch((h + 6, 0, 28, 0)), size, color, "MiddleLeft", value))
    return obj(name, rt, [image("pill", border=[48, 48, 48, 48], preserve=False)], kids)


def first_focus(*paths):
    """Where a keyboard or gamepad player's focus starts when the object opens."""
    return {"type": "FirstFocus", "buttons": list(paths)}


def dim(color="#070B22B8", raycast=True):
    return obj("Dim", fill(), [image(color=color, raycast=raycast)])


def write_template(name, root):
    with open(os.path.join(HERE, name + ".json"), "w", encoding="utf-8") as f:
        json.dump(root, f, ensure_ascii=False, indent=1)
        f.write("\n")


def key(t, v):
    return {"time": t, "value": v}


# ---------------------------------------------------------------------------------------------
# Screens.

def loading_screen():
    dots = []
    for i in range(3):
        dots.append(obj(f"Dot{i}", rect((0.5, 0.5), ((i - 1) * 70, 0), (44, 44)), [image("dot", preserve=True)]))
    curtain = obj("Curtain", fill(pivot=(0.5, 1.0)), [image("sky_moon", raycast=True)], [
        obj("Emblem", rect((0.5, 0.5), (0, 260), (300, 300)), [image("emblem", preserve=True)]),
        label("lbl_title", rect((0.5, 0.5), (0, 20), (1000, 230)), 150),
        # Below the title's descender.
        label("lbl_loading", rect((0.5, 0.5), (0, -150), (900, 90)), 52, MUTED),
        obj("Dots", rect((0.5, 0.5), (0, -262), (260, 80)), [], dots),
    ])

    def pulse(i):
        a = round(i * 0.15, 3)
        keys = [key(0, [0.6, 0.6])]
        if a > 0:
            keys.append(key(a, [0.6, 0.6]))
        keys += [key(round(a + 0.3, 3), [1.15, 1.15]), key(round(a + 0.6, 3), [0.6, 0.6])]
        if round(a + 0.6, 3) < 0.9:
            keys.append(key(0.9, [0.6, 0.6]))
        return {"property": "scale", "path": f"Curtain/Dots/Dot{i}", "keys": keys}

    controller = {
        "parameters": {"Done": False},
        "defaultState": "Loading",
        "clips": {
            "Loop": {"length": 0.9, "loop": True, "curves": [pulse(0), pulse(1), pulse(2), {
                "property": "scale", "path": "Curtain/Emblem",
                "keys": [key(0, [1, 1]), key(0.45, [1.05, 1.05]), key(0.9, [1, 1])]}]},
            # The curtain rolls up towards the top edge, uncovering the home screen; done in
            # 0.55 s, within the 0.65 s the start-up gives it.
            "Close": {"length": 0.55, "curves": [
                {"property": "scale", "path": "Curtain",
                 "keys": [key(0, [1, 1]), key(0.1, [1, 1]), key(0.3, [1, 0.8]), key(0.45, [1, 0.4]),
                          key(0.55, [1, 0])]},
                {"property": "scale", "path": "Curtain/Dots",
                 "keys": [key(0, [1, 1]), key(0.1, [1.3, 1.3]), key(0.2, [0, 0])]}]},
        },
        "states": [
            {"name": "Loading", "clip": "Loop",
             "transitions": [{"to": "Closing", "conditions": [{"parameter": "Done", "mode": "True"}]}]},
            {"name": "Closing", "clip": "Close"},
        ],
    }
    root = {"name": "LoadingScreen", "components": [stretch(), {"type": "uiLoadingScreen"},
                                                     {"type": "Animator", "controller": controller}],
            "children": [curtain]}
    write_template("LoadingScreen", root)


def home_screen():
    top = [
        round_button_obj("ExitButton", rect((0, 1), (100, -100), (140, 140)), "exit"),
        pill_obj("CoinPill", rect((0, 1), (390, -100), (360, 104)), "coin", "Coins", "0", 58, GOLD_TEXT),
        round_button_obj("LanguageButton", rect((1, 1), (-260, -100), (140, 140)), "language"),
        round_button_obj("SoundOn", rect((1, 1), (-100, -100), (140, 140)), "sound_on"),
        round_button_obj("SoundMute", rect((1, 1), (-100, -100), (140, 140)), "sound_off", active=False),
        ads_settings_button(),
    ]
    free = wide_button_obj("FreeCoinsButton", rect((0, 1), (400, -236), (380, 124)), "green", "lbl_free_coins",
                           34, icon="video_mark", icon_size=64, active=False)
    children = [
        obj("ScrimTop", wide(rect((0, 1), (0, 0), (0, 1100), pivot=(0.5, 1), anchor_max=(1, 1))),
            [image("scrim_top")]),
        obj("ScrimBottom", wide(rect((0, 0), (0, 0), (0, 620), pivot=(0.5, 0), anchor_max=(1, 0))),
            [image("scrim_bottom")]),
        obj("TopBar", rect((0, 1), (0, 0), (0, 300), pivot=(0.5, 1), anchor_max=(1, 1)), [], top + [free]),
        # On a landscape screen the title, the best score and the stage stand on the left half and
        # the buttons on the right.
        # The emblem beside the title there, so that all four fit above the banner.
        on_wide(obj("Emblem", rect((0.5, 1), (0, -390), (190, 190)), [image("emblem", preserve=True)]),
                (0.25, 1), (-300, -400), (150, 150)),
        on_wide(obj("Title", rect((0.5, 1), (0, -560), (1000, 190)), [], [
            on_wide(label("lbl_title", rect((0.5, 0.5), (0, -8), (1000, 250)), 168, "#1A2250"), size=(700, 250)),
            on_wide(label("lbl_title", rect((0.5, 0.5), (0, 0), (1000, 250)), 168), size=(700, 250)),
        ]), (0.25, 1), (80, -410), (700, 190), scale=0.8),
        on_wide(obj("BestPanel", rect((0.5, 1), (0, -770), (520, 190)), [image("panel", border=[44, 44, 44, 44])], [
            obj("Trophy", rect((0, 0.5), (86, 0), (100, 100)), [image("trophy", preserve=True)]),
            label("lbl_best", stretch((150, 110, 30, 16)), 40, MUTED, "MiddleLeft"),
            number("BestScore", stretch((150, 8, 30, 78)), 72, GOLD_TEXT, "MiddleLeft"),
        ]), (0.25, 1), (0, -610)),
        on_wide(obj("StagePill", rect((0.5, 1), (0, -905), (360, 90)), [image("pill", border=[44, 44, 44, 44])], [
            number("Stage", stretch((20, 0, 20, 0)), 48, WHITE, "MiddleCenter", "Stage 1"),
        ]), (0.25, 1), (0, -760)),
        on_wide(wide_button_obj("PlayButton", rect((0.5, 0), (0, 790), (600, 200)), "gold", "lbl_play", 84,
                                icon="play_mark", icon_size=100), (0.75, 0.5), (0, 60)),
        on_wide(wide_button_obj("CharactersButton", rect((0.5, 0), (0, 580), (580, 160)), "violet",
                                "lbl_characters", 56, icon="person_mark", icon_size=84), (0.75, 0.5), (0, -150)),
        # Shown by the screen while the store cannot write progress to permanent storage.
        on_wide(obj("SaveNotice", rect((0.5, 0), (0, 340), (900, 110)), [image("pill", border=[44, 44, 44, 44])], [
            label("lbl_cannot_save", stretch((30, 0, 30, 0)), 40, "#FF9A9C"),
        ], active=False), (0.75, 0), (0, 150), (780, 110)),
        # The consent question can be asked from the settings panel, so it lies over it.
        settings_panel(),
        ads_consent_panel(),
    ]

    comp = {"type": "uiHomeScreen", "exitButton": "TopBar/ExitButton", "playButton": "PlayButton",
            "characterSelectionButton": "CharactersButton", "languageButton": "TopBar/LanguageButton",
            "bestScoreText": "BestPanel/BestScore", "coinText": "TopBar/CoinPill/Coins",
            "stageText": "StagePill/Stage", "soundMute": "TopBar/SoundMute", "soundNotMute": "TopBar/SoundOn",
            "watchAdsForCoin": "TopBar/FreeCoinsButton", "saveNotice": "SaveNotice",
            "adsConsent": "AdsConsent", "settingsPanel": "Settings"}
    write_template("HomeScreen", {"name": "HomeScreen", "components": [stretch(), comp], "children": children})


def leave_panel():
    card_obj = obj("Card", rect((0.5, 0.5), (0, 60), (880, 640)), [image("panel", border=[44, 44, 44, 44], raycast=True)], [
        obj("Icon", rect((0.5, 1), (0, -10), (150, 150)), [image("round_exit", preserve=True)]),
        label("lbl_leave_question", stretch((60, 250, 60, 160)), 58),
        wide_button_obj("YesButton", rect((0.5, 0), (-200, 130), (340, 160)), "coral", "lbl_yes", 60),
        wide_button_obj("NoButton", rect((0.5, 0), (200, 130), (340, 160)), "green", "lbl_no", 60),
    ])
    root = {"name": "LeaveConfirmationPanel",
            "components": [stretch(), {"type": "uiLeaveConfirmation", "no": "Card/NoButton", "yes": "Card/YesButton"},
                           first_focus("Card/NoButton")],
            "children": [dim("#070B22C8"), card_obj]}
    write_template("LeaveConfirmationPanel", root)


# The hint's line under the top bar: where it starts below the top of the safe area, and its height.
HINT_TOP, HINT_H = 206, 56


def ingame_hint():
    """The hint shown to a player who has not tapped for a while: one slim line right under the top
    bar. The camera takes it into the band it keeps the play area clear of (PlayFraming), so on no
    screen does it cover a stage or the top of a climb."""
    hand = obj("Hand", rect((0, 0.5), (46, 0), (46, 52)), [image("tap_hand", preserve=True)])
    tutorial = obj("Tutorial", rect((0.5, 1), (0, -HINT_TOP), (1040, HINT_H), pivot=(0.5, 1)),
                   [image("pill", border=[28, 28, 28, 28]),
                    {"type": "Animator", "controller": {
                        "clips": {"Tap": {"length": 0.8, "loop": True, "curves": [
                            {"property": "scale", "path": "Hand",
                             "keys": [key(0, [1, 1]), key(0.2, [0.86, 0.86]), key(0.4, [1, 1]), key(0.8, [1, 1])]}]}},
                        "states": [{"name": "Tap", "clip": "Tap"}]}}],
                   [hand], active=False)
    # Beside the hand, a line of text that fits in every language.
    text_rect = rect((0.5, 1), (36, -HINT_TOP - 2), (940, HINT_H - 4), pivot=(0.5, 1))
    hint = label("lbl_tutorial", text_rect, 38, WHITE, active=False)
    # Beside the play column on a landscape screen, under the stage pill: three lines at most.
    on_wide(tutorial, (0, 1), (25, -420), (460, 150), pivot=(0, 1))
    on_wide(hint, (0, 1), (25 + 92, -422), (460 - 92 - 16, 146), pivot=(0, 1))
    return tutorial, hint


def ingame_screen():
    # Everything the player can press sits in the top band of the screen (taps below it climb).
    # The band is kept low, since the world is framed below it: the pills, the score with the stage
    # under it, and the pause button all end within 200 units of the top of the safe area.
    top = obj("TopBar", rect((0, 1), (0, 0), (0, 240), pivot=(0.5, 1), anchor_max=(1, 1)), [], [
        obj("Scrim", wide(stretch()), [image("scrim_top", color="#FFFFFFB0")]),
        pill_obj("BestPill", rect((0, 1), (175, -60), (300, 80)), "trophy", "Best", "0", 46, GOLD_TEXT),
        pill_obj("CoinPill", rect((0, 1), (175, -148), (300, 80)), "coin", "Coins", "0", 46, GOLD_TEXT),
        # On a landscape screen the score, the stage and the hint stand under the pills, beside
        # the play column, which keeps its whole height.
        on_wide(number("Score", rect((0.5, 1), (0, -74), (360, 144)), 100, WHITE), (0, 1), (205, -270)),
        on_wide(obj("StagePill", rect((0.5, 1), (0, -173), (280, 54)), [image("pill", border=[27, 27, 27, 27])], [
            number("Stage", stretch((16, 0, 16, 0)), 34, WHITE, "MiddleCenter", "Stage 1"),
        ]), (0, 1), (205, -369)),
    ])
    pause = round_button_obj("PauseButton", rect((1, 1), (-20, -16), (112, 112), pivot=(1, 1)), "pause")
    tutorial, hint = ingame_hint()
    comp = {"type": "uiIngame", "bestScore": "TopBar/BestPill/Best", "score": "TopBar/Score",
            "coin": "TopBar/CoinPill/Coins", "stageText": "TopBar/StagePill/Stage", "tutorialText": "lbl_tutorial",
            "tutorial": "Tutorial", "pauseButton": "PauseButton"}
    write_template("InGameScreen", {"name": "InGameScreen", "components": [stretch(), comp],
                                    "children": [top, pause, tutorial, hint]})


def pause_screen():
    card_obj = obj("Card", rect((0.5, 0.5), (0, 40), (820, 990)), [image("panel", border=[44, 44, 44, 44], raycast=True)], [
        # Inside the card's top on a landscape screen, whose top edge is near the screen's.
        on_wide(obj("Icon", rect((0.5, 1), (0, -20), (170, 170)), [image("round_pause", preserve=True)]),
                pos=(0, -100)),
        label("lbl_pause", rect((0.5, 1), (0, -290), (740, 130)), 96),
        wide_button_obj("ResumeButton", rect((0.5, 0), (0, 460), (600, 180)), "gold", "lbl_resume", 70,
                        icon="play_mark", icon_size=90),
        wide_button_obj("RestartButton", rect((0.5, 0), (0, 280), (600, 150)), "violet", "lbl_restart", 58,
                        icon="retry_mark_white", icon_size=76),
        wide_button_obj("HomeButton", rect((0.5, 0), (0, 110), (600, 150)), "violet", "lbl_home", 58,
                        icon="home_mark", icon_size=76),
    ])
    on_wide(card_obj, pos=(0, WIDE_FREE_CENTRE), scale=0.8)
    root = {"name": "PauseScreen",
            "components": [stretch(), {"type": "uiPauseScreen", "resume": "Card/ResumeButton", "back": "Card/HomeButton",
                                       "restart": "Card/RestartButton"},
                           first_focus("Card/ResumeButton")],
            "children": [dim("#070B22C0"), card_obj]}
    write_template("PauseScreen", root)


def result_screen():
    # The stage the run ended on stays behind the screen, its finish line just under the top of
    # the play column, and the promotion panel lies at the top right: the title sits on the card
    # with the score, clear of both, and everything is laid out from the bottom up.
    card_obj = obj("Card", rect((0.5, 0), (0, 1190), (800, 580)), [], [
        obj("ScorePanel", stretch(), [image("panel", border=[44, 44, 44, 44])]),
        obj("HighScorePanel", stretch(), [image("panel_gold", border=[46, 46, 46, 46])], [
            obj("Trophy", rect((0.5, 1), (0, 10), (150, 150)), [image("trophy", preserve=True)]),
        ], active=False),
        label("lbl_game_over", rect((0.5, 1), (0, -145), (740, 120)), 80),
        label("lbl_your_score", rect((0.5, 1), (0, -250), (720, 80)), 50, MUTED),
        label("lbl_new_best", rect((0.5, 1), (0, -250), (720, 90)), 56, GOLD_TEXT, active=False),
        number("Score", rect((0.5, 0), (0, 125), (720, 240)), 170, WHITE),
    ])
    coins = obj("CoinsRow", rect((0.5, 0), (0, 820), (680, 120)), [image("pill", border=[48, 48, 48, 48])], [
        obj("Icon", rect((0, 0.5), (72, 0), (88, 88)), [image("coin", preserve=True)]),
        label("lbl_coins_earned", stretch((136, 0, 220, 0)), 42, MUTED, "MiddleLeft"),
        number("Coins", stretch((400, 0, 34, 0)), 64, GOLD_TEXT, "MiddleRight"),
    ])
    # The offer is shown only when the game controller finds an advertisement ready.
    ads_text = label("lbl_double_coins", rect((0.5, 0), (0, 692), (900, 120)), 40, WHITE, active=False)
    ads_button = wide_button_obj("AdsButton", rect((0.5, 0), (0, 565), (420, 130)), "green", icon="video_mark",
                                 icon_size=80, active=False)
    ads_button["children"].append(number("Double", stretch((128, 20, 30, 4)), 60, WHITE, "MiddleCenter", "×2"))
    retry = wide_button_obj("RetryButton", rect((0.5, 0), (0, 398), (640, 160)), "gold", "lbl_retry", 62,
                            icon="retry_mark", icon_size=84)
    # Clear of the advertising banner's band at the bottom.
    home = wide_button_obj("HomeButton", rect((0.5, 0), (0, 240), (500, 140)), "violet", "lbl_home", 54,
                           icon="home_mark", icon_size=72)
    # On a landscape screen the card, the coins and the offer's line stand on the left half, the
    # buttons on the right under the promotion panel.
    on_wide(card_obj, (0.25, 1), (0, -90), pivot=(0.5, 1), scale=0.8)
    on_wide(coins, (0.25, 1), (0, -640))
    on_wide(ads_text, (0.25, 1), (0, -760), (780, 100))
    on_wide(ads_button, (0.75, 0), (0, 565))
    on_wide(retry, (0.75, 0), (0, 398))
    on_wide(home, (0.75, 0), (0, 230))
    # The burst is a world particle system, so it is drawn under the interface: it starts at the
    # trophy on the card's top edge (the pin puts it there in the world, whatever the framing) and
    # showers out over the title and down both sides of the card, where the screen's light dim
    # lets it through.
    confetti_obj = {"name": "Confetti", "active": False, "position": [0, round(2 + 10 * 1475 / 1920, 3)],
                    "components": [{"type": "WorldPin", "target": "../Card/HighScorePanel/Trophy"},
                                   {"type": "ParticleSystem", "burstCount": 80, "maxParticles": 100,
                                    "lifetimeMin": 1.2, "lifetimeMax": 2.0, "speedMin": 3.5, "speedMax": 7.0,
                                    "angleMin": 10, "angleMax": 170, "gravity": [0, -6.0],
                                    "startColor": "#FFE27AFF", "endColor": "#FF8AD040", "startSize": 0.32,
                                    "endSize": 0.16, "sprite": "Sprites/UI/confetti", "sortingLayer": 30,
                                    "seed": 7}]}
    comp = {"type": "uiResultScreen", "scoreText": "Card/Score", "highScorePanel": "Card/HighScorePanel",
            "highScoreParticle": "Confetti", "scorePanel": "Card/ScorePanel", "coinsGet": "CoinsRow/Coins",
            "retry": "RetryButton", "back": "HomeButton", "watchAds": "AdsButton",
            "scoreBasicText": "Card/lbl_your_score", "scoreHighText": "Card/lbl_new_best",
            "adsText": "lbl_double_coins", "adsButton": "AdsButton", "vibrateControl": ".",
            "newBestVibration": NEW_BEST_VIBRATION_MS}
    write_template("ResultScreen", {"name": "ResultScreen",
                                    "components": [stretch(), comp, {"type": "VibrateController"},
                                                   first_focus("RetryButton")],
                                    "children": [dim("#070B22B0"), confetti_obj, card_obj, coins, ads_text,
                                                 ads_button, retry, home]})


# How long the phone vibrates with the new-best sound (milliseconds).
NEW_BEST_VIBRATION_MS = 350


def fade(name, keys, length):
    controller = {"clips": {"Fade": {"length": length, "curves": [{"property": "color", "keys": keys}]}},
                  "states": [{"name": "Fade", "clip": "Fade"}]}
    return {"name": name, "active": False,
            "components": [fill(), image(color=keys[0]["value"], raycast=True),
                           {"type": "Animator", "controller": controller}]}


def fades():
    # Fade in: clear to opaque over the 0.45 s the screen manager waits.
    write_template("FadeIn", fade("FadeIn", [key(0, "#0B102000"), key(0.45, "#0B1020FF")], 0.45))
    # Fade out: stays opaque while the run is reset underneath (about 0.2 s), then clears in 0.2 s.
    write_template("FadeOut", fade("FadeOut", [key(0, "#0B1020FF"), key(0.2, "#0B1020FF"),
                                              key(0.4, "#0B102000")], 0.4))


LANGUAGES = ["en", "fr", "it", "de", "es", "pt"]


def language_screen():
    buttons = []
    for i, code in enumerate(LANGUAGES):
        b = obj(f"Lang{i}", rect((0.5, 1), (0, -470 - i * 190), (780, 160)),
                [image("lang_deselected", border=[60, 60, 100, 60], raycast=True),
                 {"type": "Button", "pressedSprite": "Sprites/UI/lang_deselected_pressed", "pressedColor": "#F2F2F2",
                  "onClick": [{"target": "../..", "component": "UILanguageSelection", "operation": "SetLanguage",
                               "argument": i}]}],
                [label(f"lbl_lang_{code}", stretch((60, 22, 130, 6)), 58, WHITE, "MiddleLeft")])
        # Two columns of three on a landscape screen.
        on_wide(b, (0.25 if i < 3 else 0.75, 1), (0, -470 - (i % 3) * 190), (760, 160))
        buttons.append(b)
    paths = [f"List/Lang{i}" for i in range(len(LANGUAGES))]
    comp = {"type": "UILanguageSelection", "exitButton": "BackButton", "languageMainImage": paths,
            "languageButton": paths, "selectedImg": "Sprites/UI/lang_selected",
            "selectedImgClick": "Sprites/UI/lang_selected_pressed", "deselectImg": "Sprites/UI/lang_deselected",
            "deselectImgClick": "Sprites/UI/lang_deselected_pressed"}
    children = [
        obj("Background", fill(), [image("sky", raycast=True)]),
        round_button_obj("BackButton", rect((0, 1), (100, -100), (140, 140)), "back"),
        obj("Emblem", rect((0.5, 1), (0, -120), (150, 150)), [image("round_language", preserve=True)]),
        label("lbl_choose_language", rect((0.5, 1), (0, -290), (960, 120)), 78),
        obj("List", stretch(), [], buttons),
    ]
    write_template("LanguageSelection", {"name": "LanguageSelection", "components": [stretch(), comp,
                                                                                     first_focus(*paths)],
                                         "children": children})


PLAYER_NAMES = ["Skipper", "Allan", "Kazuo", "Gear", "Dutchman"]
# On a landscape screen: the width at the right of the carousel that its buy, select and chosen
# lines take.
CAROUSEL_SIDE = 632
# The carousel's height there, between the title and the advertising banner, and how much smaller
# it is drawn to fit.
CAROUSEL_Y, CAROUSEL_SCALE = 475, 0.82


def character_sprite(i):
    """The picture of character i: its own art when it exists, else the stand-in."""
    player = os.path.join(CONTENT, "Prefabs", "Players", f"Player{i + 1}.json")
    if os.path.exists(player):
        with open(player, encoding="utf-8") as f:
            found = re.findall(r'"(Sprites/Characters/[^"]+)"', f.read())
        idle = [s for s in found if s.endswith("idle_a")] or found
        for s in idle:
            if os.path.exists(os.path.join(CONTENT, s + ".svg")):
                return s
    write_sprite(f"standin_{i}", standin(i))
    return f"Sprites/UI/standin_{i}"


def character_screen():
    pages = []
    for i in range(5):
        sprite = character_sprite(i)
        picture = obj("Picture", rect((0.5, 0.5), (0, 30), (470, 520)), [image(sprite, preserve=True)])
        # Every marker starts shown: the carousel's start-up enables the card button of the page on
        # show only while its marker is up, and then hides all markers but the chosen one.
        marker = obj("Selected", rect((1, 1), (-70, -70), (130, 130)), [image("selected_badge", preserve=True)])
        if i == 0:
            kids = [picture, marker]
        else:
            locked = obj("Locked", rect((0.5, 0.5), (0, 30), (470, 520)), [image(sprite, "#1B2250FF", preserve=True)], [
                obj("Padlock", rect((0.5, 0.5), (0, -10), (150, 165)), [image("padlock", preserve=True)]),
            ])
            picture["active"] = False
            kids = [picture, locked, marker]
        # After the pictures and the marker, which the carousel finds by their place on the page.
        kids.append(label(f"lbl_name_{PLAYER_NAMES[i].lower()}", rect((0.5, 0), (0, 80), (620, 100)), 60))
        pages.append(obj(f"Page{i}", rect((0.5, 0.5), (0, 0), (680, 740)),
                         [image("card", border=[50, 56, 50, 50], raycast=True),
                          {"type": "Button", "pressedSprite": "Sprites/UI/card_pressed", "pressedColor": "#F2F2F2"}],
                         kids))
    content = obj("Content", rect((0.5, 0.5), (0, 0), (3400, 760)), [], pages)
    # On a landscape screen the carousel takes the left of the screen under the title, and the
    # button under it on a portrait screen stands at its right.
    scroll = obj("ScrollView", rect((0, 0), (0, 1040), (0, 780), anchor_max=(1, 0)),
                 [image(color="#00000000", raycast=True), {"type": "RectMask2D"},
                  {"type": "ScrollRect", "content": "Content", "horizontal": True, "vertical": False,
                   "movementType": "Elastic", "inertia": False},
                  {"type": "ScrollSnapping"}], [content])
    on_wide(scroll, (0, 0), (-CAROUSEL_SIDE / 2, CAROUSEL_Y), (-CAROUSEL_SIDE, 780), anchor_max=(1, 0),
            scale=CAROUSEL_SCALE)
    # The carousel writes the price label white (its "enabled" colour), so the buy button is one
    # that white text reads on.
    buy = wide_button_obj("BuyButton", rect((0.5, 0), (0, 470), (640, 170)), "violet", icon="coin", icon_size=84,
                          active=False)
    buy["children"] += [
        number("Price", stretch((128, 20, 330, 4)), 60, WHITE, "MiddleLeft"),
        label("lbl_buy", stretch((300, 20, 36, 4)), 56, WHITE, "MiddleRight"),
    ]
    confirm = wide_button_obj("ConfirmButton", rect((0.5, 0), (0, 470), (520, 170)), "green", "lbl_select", 64,
                              icon="check_mark", icon_size=80, active=False)
    selected = obj("SelectedInfo", rect((0.5, 0), (0, 470), (900, 200)), [], [
        on_wide(label("lbl_selected", rect((0.5, 1), (0, -40), (900, 90)), 64, GOLD_TEXT), size=(CAROUSEL_SIDE - 32, 90)),
        on_wide(label("lbl_tap_to_play", rect((0.5, 0), (0, 40), (900, 80)), 42, MUTED), size=(CAROUSEL_SIDE - 32, 80)),
    ], active=False)
    for side in (buy, confirm, selected):
        on_wide(side, (1, 0.5), (-CAROUSEL_SIDE / 2, -40), (min(CAROUSEL_SIDE - 32, side["components"][0]["sizeDelta"][0]),
                                                            side["components"][0]["sizeDelta"][1]))
    children = [
        obj("Background", fill(), [image("sky", color="#FFFFFFE6", raycast=True)]),
        round_button_obj("ExitButton", rect((0, 1), (100, -100), (140, 140)), "back"),
        pill_obj("CoinPill", rect((1, 1), (-210, -100), (360, 104)), "coin", "Coins", "0", 58, GOLD_TEXT),
        on_wide(label("lbl_choose_character", rect((0.5, 1), (0, -270), (1000, 120)), 74), pos=(0, -100), size=(760, 120)),
        scroll,
        on_wide(round_button_obj("PrevButton", rect((0, 0), (90, 1040), (140, 140)), "prev", active=False),
                pos=(90, CAROUSEL_Y)),
        on_wide(round_button_obj("NextButton", rect((1, 0), (-90, 1040), (140, 140)), "next"),
                pos=(-90 - CAROUSEL_SIDE, CAROUSEL_Y)),
        buy, confirm, selected,
    ]
    comp = {"type": "uiCharacterSelection", "characterScrolling": "ScrollView", "selectedText": "SelectedInfo",
            "labelPrice": "BuyButton/Price", "exitButton": "ExitButton", "confirmButton": "ConfirmButton",
            "buyButton": "BuyButton", "prevButton": "PrevButton", "nextButton": "NextButton",
            "coinText": "CoinPill/Coins"}
    # The chosen character's card (the only one that reacts) starts a run, as a tap on it does.
    focus = first_focus(*[f"ScrollView/Content/Page{i}" for i in range(5)], "ConfirmButton", "BuyButton",
                        "ExitButton")
    write_template("CharacterSelectionScreen", {"name": "CharacterSelectionScreen", "components": [stretch(), comp, focus],
                                                "children": children})


# ---------------------------------------------------------------------------------------------
# The cross-promotion panel, shown over the home and result screens: the promoted app's title
# above its video. Its still (drawn here) shows under the video surface until the video has a
# picture, and whenever it cannot be fetched or decoded, so the panel is never a black box.

PROMO_W, PROMO_H = 230, 290
PROMO_VIDEO = 206


def promo_still():
    return svg(200, 200, f'''<defs><linearGradient id="p" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#2F3A78"/><stop offset="1" stop-color="#16205A"/></linearGradient></defs>
<rect x="0" y="0" width="200" height="200" rx="26" fill="url(#p)"/>
<circle cx="46" cy="44" r="4" fill="#FFF4C8"/><circle cx="160" cy="36" r="3" fill="#FFF4C8"/>
<circle cx="172" cy="120" r="3" fill="#FFF4C8"/><circle cx="30" cy="130" r="3" fill="#FFF4C8"/>
<circle cx="100" cy="100" r="52" fill="#FFC23D"/>
<path d="M88 74 L128 100 L88 126 Z" fill="{BROWN_TEXT}" stroke="{BROWN_TEXT}" stroke-width="8" stroke-linejoin="round"/>''')


def promo_panel():
    write_sprite("promo_still", promo_still())
    surface = rect((0.5, 0), (0, 12 + PROMO_VIDEO * 0.5), (PROMO_VIDEO, PROMO_VIDEO))
    children = [
        obj("Still", surface, [image("promo_still", preserve=True)]),
        obj("Video", surface, [{"type": "RawImage"}, {"type": "VideoPlayer"}]),
        number("Title", rect((0.5, 1), (0, -34), (PROMO_W - 20, 56)), 30, WHITE, "MiddleCenter", ""),
    ]
    # Top right, below the top bar and clear of the titles of both screens it is shown on.
    comp = {"type": "CPVideo", "videoPlayer": "Video", "gameTitle": "Title"}
    tap = {"type": "Button", "pressedColor": "#E6E6E6",
           "onClick": [{"target": ".", "component": "CPVideo", "operation": "Clicked"}]}
    root = obj("CPVideo", rect((1, 1), (-20 - PROMO_W * 0.5, -185 - PROMO_H * 0.5), (PROMO_W, PROMO_H)),
               [image("panel", border=[44, 44, 44, 44], raycast=True), tap, comp], children, active=False)
    # On a landscape screen, at the top between the home screen's two groups of top-bar buttons,
    # above the buttons of the right half.
    on_wide(root, pos=(-350 - PROMO_W * 0.5, -10 - PROMO_H * 0.5))
    write_template("CPVideo", root)


def write_marks():
    """Small glyphs placed on the wide buttons, in the colour of the button's text."""
    for name, icon, colour in [("play_mark", "play", BROWN_TEXT), ("person_mark", "person", WHITE),
                               ("home_mark", "home", WHITE), ("retry_mark", "retry", BROWN_TEXT),
                               ("video_mark", "video", WHITE), ("check_mark", "check", WHITE)]:
        write_sprite(name, svg(100, 100, ICONS[icon](colour)))

# ---------------------------------------------------------------------------------------------
# Advertising: the consent panel and settings button on the home screen, and the house
# advertisements the local network shows (banner strip, interstitial, rewarded).

AD_BANNER_HEIGHT = 150  # the banner band at the bottom of the safe area, in reference units


def ads_art():
    ICONS["gear"] = lambda c: (f'<circle cx="50" cy="50" r="22" fill="none" stroke="{c}" stroke-width="10"/>'
                               + "".join(stroke(f"M{50 + 26 * math.cos(a):.1f} {50 + 26 * math.sin(a):.1f} "
                                                f"L{50 + 36 * math.cos(a):.1f} {50 + 36 * math.sin(a):.1f}", c, 12)
                                         for a in [k * math.pi / 4 for k in range(8)]))
    ICONS["close"] = lambda c: stroke("M30 30 L70 70", c, 12) + stroke("M70 30 L30 70", c, 12)
    for name, colour, icon in [("settings", "night", "gear"), ("close", "coral", "close")]:
        write_sprite(f"round_{name}", round_button(colour, icon, False))
        write_sprite(f"round_{name}_pressed", round_button(colour, icon, True))


def ads_settings_button():
    """The home screen's top-bar button that opens the settings panel."""
    return round_button_obj("SettingsButton", rect((0, 1), (660, -100), (140, 140)), "settings")


def ads_consent_panel():
    """The consent question over the home screen, built like the leave confirmation."""
    # On a landscape screen the question stands on the card's left and the answers on its right.
    card_obj = obj("Card", rect((0.5, 0.5), (0, 40), (960, 1120)), [image("panel", border=[44, 44, 44, 44], raycast=True)], [
        # Inside the card's top on a landscape screen, whose top edge is near the screen's.
        on_wide(obj("Icon", rect((0.5, 1), (0, -10), (150, 150)), [image("round_settings", preserve=True)]),
                pos=(0, -80)),
        label("lbl_ads_consent_title", rect((0.5, 1), (0, -210), (860, 100)), 64, GOLD_TEXT),
        on_wide(label("lbl_ads_consent_question", stretch((60, 420, 60, 270)), 40),
                (0, 0), (50 + 410, 40 + 215), (820, 430), anchor_max=(0, 0)),
        on_wide(wide_button_obj("PersonalisedButton", rect((0.5, 0), (0, 250), (840, 150)), "green",
                                "lbl_ads_consent_yes", 46), (1, 0), (-40 - 330, 360), (660, 150)),
        on_wide(wide_button_obj("NonPersonalisedButton", rect((0.5, 0), (0, 80), (840, 150)), "violet",
                                "lbl_ads_consent_no", 46), (1, 0), (-40 - 330, 170), (660, 150)),
    ])
    on_wide(card_obj, pos=(0, WIDE_FREE_CENTRE), size=WIDE_CARD)
    # Neither answer is pressed for the player: the focus starts on the one that shares less.
    panel_obj = obj("Panel", stretch(), [first_focus("Card/NonPersonalisedButton", "Card/PersonalisedButton")],
                    [dim("#070B22C8"), card_obj], active=False)
    return obj("AdsConsent", stretch(), [{"type": "uiAdsConsent", "panel": "Panel",
                                           "personalised": "Panel/Card/PersonalisedButton",
                                           "nonPersonalised": "Panel/Card/NonPersonalisedButton"}],
               [panel_obj])


def ad_creatives():
    """One house advertisement per character: its picture, its name and a line about the game."""
    kids = []
    for i, name in enumerate(PLAYER_NAMES):
        kids.append(obj(f"Character{i}", stretch(), [], [
            # The picture beside the lines on a landscape screen.
            on_wide(obj("Picture", rect((0.5, 0.5), (0, 180), (560, 620)), [image(character_sprite(i), preserve=True)]),
                    (0.25, 0.5), (0, 0)),
            on_wide(number("Name", rect((0.5, 0.5), (0, -220), (900, 130)), 96, GOLD_TEXT, "MiddleCenter", name),
                    (0.7, 0.5), (0, 100), (780, 130)),
            # The first character is free: it is not offered for coins.
            on_wide(label("lbl_ad_house_tagline_free" if i == 0 else "lbl_ad_house_tagline",
                          rect((0.5, 0.5), (0, -390), (980, 200)), 46), (0.7, 0.5), (0, -80), (780, 200)),
        ], active=i == 0))
    return obj("Creatives", stretch(), [], kids)


def ad_full_screen(name, rewarded):
    kids = [
        obj("Background", fill(), [image("sky_moon", raycast=True)]),
        label("lbl_ad_badge", rect((0, 1), (170, -90), (280, 80)), 44, MUTED),
        ad_creatives(),
        number("Countdown", rect((1, 1), (-100, -100), (140, 140)), 72, WHITE, "MiddleCenter", "3"),
        round_button_obj("CloseButton", rect((1, 1), (-100, -100), (140, 140)), "close", active=rewarded),
    ]
    if rewarded:
        # The rewarded one can be closed at once (closing early forgoes the reward): its
        # countdown to the reward sits beside the close button.
        kids[3]["components"][0]["anchoredPosition"] = [-260, -100]
        # The labels' objects are named by their keys, so the network shows them through their
        # parents: the hint until the reward is earned, then the news in its place.
        kids.append(on_wide(obj("Hint", rect((0.5, 0), (0, 300), (1000, 140)), [], [
            label("lbl_ad_reward_hint", stretch(), 46, MUTED)]), (0.7, 0), (0, 150), (780, 140)))
        kids.append(on_wide(obj("Earned", rect((0.5, 0), (0, 300), (960, 120)), [], [
            label("lbl_ad_reward_earned", stretch(), 58, GOLD_TEXT)], active=False), (0.7, 0), (0, 150), (780, 120)))
    # The view takes every press while it is up: the focus waits for its close button.
    return obj(name, stretch(), [first_focus("CloseButton")], kids, active=False)


def ad_views():
    banner = obj("Banner", rect((0, 0), (0, 0), (0, AD_BANNER_HEIGHT), pivot=(0.5, 0), anchor_max=(1, 0)),
                 [image(color="#141B3DF2", raycast=True)], [
        obj("Emblem", rect((0, 0.5), (90, 0), (110, 110)), [image("emblem", preserve=True)]),
        label("lbl_ad_banner", stretch((170, 10, 200, 10)), 40, WHITE, "MiddleLeft"),
        label("lbl_ad_badge", rect((1, 0.5), (-100, 0), (180, 60)), 32, MUTED),
    ], active=False)
    root = {"name": "AdViews",
            "components": [{"type": "Canvas", "referenceResolution": [1080, 1920], "matchWidthOrHeight": 0,
                            "sortingOrder": 100}, stretch()],
            "children": [banner, ad_full_screen("Interstitial", False), ad_full_screen("Rewarded", True)]}
    write_template("AdViews", root)



# ---------------------------------------------------------------------------------------------
# Settings: the panel behind the home screen's gear (music, sound effects and vibration
# switches, the privacy question, the language), and the restart glyph of the pause screen.

def switch(on):
    track, knob_x = ("#3DD68C", 118) if on else ("#3A4378", 62)
    return svg(180, 104, f'''<rect x="4" y="10" width="172" height="88" rx="44" fill="#1A2250"/>
<rect x="4" y="6" width="172" height="88" rx="44" fill="{track}" stroke="#FFFFFF" stroke-opacity="0.25" stroke-width="3"/>
<circle cx="{knob_x}" cy="50" r="34" fill="#FFFFFF"/>
<circle cx="{knob_x}" cy="50" r="34" fill="none" stroke="#000000" stroke-opacity="0.12" stroke-width="3"/>''')


def settings_art():
    write_sprite("switch_on", switch(True))
    write_sprite("switch_off", switch(False))
    write_sprite("retry_mark_white", svg(100, 100, ICONS["retry"](WHITE)))
    write_sprite("globe_mark", svg(100, 100, ICONS["globe"](WHITE)))


SETTINGS_ROWS = [("MusicRow", "lbl_settings_music"), ("EffectsRow", "lbl_settings_effects"),
                 ("VibrationRow", "lbl_settings_vibration")]


def settings_panel():
    rows = []
    for i, (name, key) in enumerate(SETTINGS_ROWS):
        rows.append(on_wide(obj(name, rect((0.5, 1), (0, -330 - i * 150), (840, 130)), [], [
            label(key, stretch((10, 0, 220, 0)), 50, WHITE, "MiddleLeft"),
            obj("Switch", rect((1, 0.5), (-100, 0), (200, 120)),
                [image("switch_on", raycast=True, preserve=True),
                 {"type": "Button", "pressedColor": "#E6E6E6", "disabledColor": "#8C8C8CB0"}]),
        ]), (0, 1), (40 + 420, -300 - i * 150)))
    card_obj = obj("Card", rect((0.5, 0.5), (0, 40), (960, 1080)), [image("panel", border=[44, 44, 44, 44], raycast=True)], [
        # Inside the card's top on a landscape screen, whose top edge is near the screen's.
        on_wide(obj("Icon", rect((0.5, 1), (0, -10), (150, 150)), [image("round_settings", preserve=True)]),
                pos=(0, -80)),
        round_button_obj("CloseButton", rect((1, 1), (-80, -80), (120, 120)), "close"),
        label("lbl_settings", rect((0.5, 1), (0, -200), (700, 100)), 64, GOLD_TEXT),
        *rows,
        # On a landscape screen the switches stand on the card's left and these on its right.
        on_wide(wide_button_obj("PrivacyButton", rect((0.5, 0), (0, 250), (840, 140)), "violet",
                                "lbl_settings_privacy", 48), (1, 0), (-40 - 330, 360), (660, 140)),
        on_wide(wide_button_obj("LanguageButton", rect((0.5, 0), (0, 90), (840, 140)), "violet",
                                "lbl_settings_language", 48, icon="globe_mark", icon_size=76),
                (1, 0), (-40 - 330, 180), (660, 140)),
    ])
    on_wide(card_obj, pos=(0, WIDE_FREE_CENTRE), size=WIDE_CARD)
    switches = [f"Card/{name}/Switch" for name, _ in SETTINGS_ROWS]
    panel_obj = obj("Panel", stretch(), [first_focus(*switches, "Card/CloseButton")],
                    [dim("#070B22C8"), card_obj], active=False)
    comp = {"type": "uiSettingsPanel", "panel": "Panel",
            "musicSwitch": f"Panel/{switches[0]}", "effectsSwitch": f"Panel/{switches[1]}",
            "vibrationSwitch": f"Panel/{switches[2]}", "privacyButton": "Panel/Card/PrivacyButton",
            "languageButton": "Panel/Card/LanguageButton", "closeButton": "Panel/Card/CloseButton",
            "settingsButton": "../TopBar/SettingsButton", "onSprite": "Sprites/UI/switch_on",
            "offSprite": "Sprites/UI/switch_off"}
    return obj("Settings", stretch(), [comp], [panel_obj])


def main():
    for old in os.listdir(SPRITES) if os.path.isdir(SPRITES) else []:
        if old.startswith("standin_"):
            os.remove(os.path.join(SPRITES, old))
    write_art()
    write_marks()
    ads_art()
    settings_art()
    loading_screen()
    home_screen()
    leave_panel()
    ingame_screen()
    pause_screen()
    result_screen()
    fades()
    language_screen()
    character_screen()
    ad_views()
    promo_panel()


if __name__ == "__main__":
    main()
