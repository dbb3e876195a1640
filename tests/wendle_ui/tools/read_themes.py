"""Reads theme files with python's own TOML reader and prints, per file, the
name, every colour, the plugin colour overrides and the opacities, the way
the theme-file tests print their own reading. Followers left out take their
leader's colour; the five colours palettes leave to their base are the same
in both built-in themes."""

import sys

try:
    import tomllib
except ImportError:
    sys.exit(77)

KEYS = """callout_note callout_abstract callout_info callout_todo callout_tip callout_success
callout_question callout_warning callout_failure callout_danger callout_bug callout_example
callout_quote syntax_keyword syntax_string syntax_comment syntax_function syntax_type
syntax_number syntax_property syntax_punctuation bg chrome sidebar tab_bar status_bar raised
hover active border text text_muted text_faint heading math accent accent_soft selection code_bg
code_text link tag tag_bg highlight_bg quote_bar danger success warning added removed on_accent
shadow scrim lightbox_bg lightbox_text lightbox_button""".split()

FOLLOWERS = [("sidebar", "chrome"), ("tab_bar", "chrome"), ("status_bar", "chrome"),
             ("on_accent", "bg"), ("math", "text"), ("success", "callout_success"),
             ("warning", "callout_warning"), ("added", "success"), ("removed", "danger")]

FROM_BASE = {
    "dark": {"shadow": "#00000096", "scrim": "#00000078", "lightbox_bg": "#08080a",
             "lightbox_text": "#e6e6ea", "lightbox_button": "#ffffff10"},
    "light": {"shadow": "#00000096", "scrim": "#00000078", "lightbox_bg": "#08080a",
              "lightbox_text": "#e6e6ea", "lightbox_button": "#ffffff10"},
}

SURFACES = ["page", "sidebar", "bars", "panel", "cards", "fields", "code"]


def main():
    files = open(sys.argv[1], encoding="utf-8").read().split()
    for name in files:
        with open(name, "rb") as f:
            theme = tomllib.load(f)
        colors = dict(FROM_BASE[theme["base"]])
        overrides = {}
        for key, value in theme.get("colors", {}).items():
            if isinstance(value, dict):
                for entry, color in value.items():
                    overrides[f"{key}/{entry}"] = color
            else:
                colors[key] = value
        for follower, leader in FOLLOWERS:
            colors.setdefault(follower, colors[leader])
        print(f"{name} name {theme['name']}")
        for key in KEYS:
            print(f"{name} {key} {colors[key]}")
        for key in sorted(overrides, key=lambda k: k.encode()):
            print(f"{name} {key} {overrides[key]}")
        for surface in SURFACES:
            if surface in theme.get("opacity", {}):
                print(f"{name} opacity.{surface} {float(theme['opacity'][surface]):.6f}")


main()
