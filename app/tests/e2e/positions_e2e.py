"""End-to-end: what the Test panel highlights is what the engine matched.

The journey of a new user on non-ASCII text: pick Python (whose engine counts
UTF-8 bytes), type the pattern `t`, give a text with 2-, 3- and 4-byte
characters before and between the matches, and read the highlights and the
match cards back from the page.

usage: positions_e2e.py --binary PATH
"""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import FAILURES, SKIP, Env, can_run, check, command, find  # noqa: E402
from xinput import poll  # noqa: E402

TEXT = "café latte — über Straße tat 😀 tt"


def utf16_positions(text, ch):
    units = 0
    out = []
    for c in text:
        if c == ch:
            out.append(units)
        units += 2 if ord(c) > 0xFFFF else 1
    return out


def wait_for(s, script, ok, timeout=30):
    """The page's value of `script` once `ok` takes it, or the last one."""
    last = None

    def taken():
        nonlocal last
        last = s.execute(script)
        return ok(last)

    poll(taken, timeout, 0.2)
    return last


def type_keys(s, css, text):
    """Real key presses through XTest into the focused field, when xdotool is there."""
    s.cmd("POST", f"/element/{find(s, css)}/click", {})
    if shutil.which("xdotool"):
        done = subprocess.run(["xdotool", "type", "--delay", "60", text], capture_output=True, timeout=60)
        if done.returncode == 0:
            return "xdotool"
    s.cmd("POST", f"/element/{find(s, css)}/value", {"text": text})
    return "webdriver"


def journey(s):
    wait_for(s, "return !!document.querySelector('.flavor-chip')", bool)
    command(s, "test_hook_activate_menu", {"id": "panel_test"})
    s.cmd("POST", f"/element/{find(s, '.flavor-chip')}/click", {})
    picked = s.execute("""
const o = [...document.querySelectorAll('.flavor-option')].find(x => x.textContent.startsWith('Python'));
if (o) o.click(); return !!o;""")
    check("the flavour picker offers Python", picked)
    road = type_keys(s, "[placeholder='Type or build a regex...']", "t\n")
    print(f"note: the pattern was typed through {road}")
    present = wait_for(s, "return !!document.querySelector(\"[aria-label='Test text']\")", bool)
    check("the Test panel is open", present)
    text_field = find(s, "[aria-label='Test text']")
    s.cmd("POST", f"/element/{text_field}/value", {"text": TEXT})
    typed = s.execute("return document.querySelector('[aria-label=\"Test text\"]').value")
    if typed != TEXT:
        # WebKitWebDriver drops characters outside the Basic Multilingual
        # Plane from typed keys; put the text in as a paste would.
        print(f"note: typing gave {typed!r}; the text is set as a paste instead")
        s.execute("""
const el = document.querySelector("[aria-label='Test text']");
Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(el, arguments[0]);
el.dispatchEvent(new Event('input', {bubbles: true}));""", TEXT)
        typed = s.execute("return document.querySelector('[aria-label=\"Test text\"]').value")
    check("the test text holds every character", typed == TEXT, typed)
    expected = utf16_positions(TEXT, "t")
    # While the reply for the new text is on its way the highlights keep the
    # text their matches belong to: the typed text, whose t's can count the same.
    # Each highlight: its match number and where it starts in the shown text.
    marks = wait_for(s, """
const out = document.querySelector('[data-testid="highlights"]');
if (!out) return null;
let at = 0; const found = [];
for (const el of out.querySelectorAll('mark, span')) {
  if (el.tagName === 'MARK') found.push([el.textContent, at]);
  at += el.textContent.length;
}
return {found, shown: out.textContent};""", lambda v: v is not None and v["shown"] == TEXT and len(v["found"]) == len(expected))
    check("the highlighted text is the test text, whole", marks is not None and marks["shown"] == TEXT, marks)
    check("each highlight stands on a matched t",
          marks is not None and marks["found"] == [["t", i] for i in expected], {"got": marks, "want": expected})
    cards = s.execute("return [...document.querySelectorAll('.match-position')].map(x => x.textContent)")
    check("the match cards give the UTF-16 positions", cards == [f"{i}–{i + 1}" for i in expected], cards)
    check("Python's own engine answered", "CPython" in s.execute("return document.body.innerText"))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    a = ap.parse_args()
    if not can_run():
        return SKIP
    env = Env()
    s = None
    try:
        s = env.session(a.binary)
        journey(s)
    finally:
        if s:
            s.close()
        env.cleanup()
    print(f"{len(FAILURES)} failure(s)" if FAILURES else "all passed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
