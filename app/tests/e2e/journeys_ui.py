"""User journeys through the interface, with real input.

Each journey starts the real program on an Xvfb display of its own (the
harness of journeys_native.py), drags and clicks with XTest (`xdotool`),
reads the page through WebDriver and checks what a person would see, plus
the native effect where there is one (the file the save dialog wrote). The
store is never set from the test: everything goes through the window.

usage: journeys_ui.py --binary PATH --journey NAME
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from run_e2e import SKIP, check, command  # noqa: E402
from xinput import XInputError, available, wait_for  # noqa: E402
from journeys_native import PATTERN_FIELD, TEST_TEXT, Journey, select_option  # noqa: E402
from webdriver import child_processes  # noqa: E402
from xdamage import Damage  # noqa: E402

BADGE = ".test-section-head .count-badge"
PROGRESS = ".test-section-head [role=progressbar]"


def index_of(j, css, text):
    """Index among the elements matching `css` of the first whose text is `text`."""
    return j.wait_js(f"{css} reading {text!r}", """
const i = [...document.querySelectorAll(arguments[0])].findIndex(e => e.textContent.trim() === arguments[1]);
return i < 0 ? null : i + 1;""", css, text) - 1


def click_text(j, css, text):
    j.window.click(css, index_of(j, css, text))


def drag(j, start, end, steps=16):
    """Presses at `start`, moves to `end` in steps and lets go. The page
    coalesces pointer moves that come faster than it paints, and the
    drag-and-drop code needs to see the pointer travel: each step waits until
    the page has seen it, and the pointer rests on the target for one more
    seen move before the button goes up.

    `end` may be a function giving the point once the drag runs, for a
    target that is drawn only during a drag (a slot between the blocks of a
    group): the drag then starts with a few short moves."""
    j.js("""window.__tbMoves = 0; window.__tbUps = 0;
if (!window.__tbMoveHooked) {
  window.__tbMoveHooked = true;
  addEventListener('pointermove', () => { window.__tbMoves += 1; }, true);
  addEventListener('pointerup', () => { window.__tbUps += 1; }, true);
}""")

    def step(x, y):
        seen = j.js("return window.__tbMoves")
        j.x.move(x, y)
        wait_for("the page to see the pointer move", lambda: j.js("return window.__tbMoves") > seen, 30, 0.02)

    x0, y0 = (int(v) for v in start)
    j.x.move(x0, y0)
    j.x.xdo("mousedown", "1")
    try:
        aim = end
        if callable(end):
            for d in (4, 8, 12):
                step(x0 + d, y0 + d)
            x0, y0 = x0 + 12, y0 + 12
            end = end()
        x1, y1 = (int(v) for v in end)
        points = [(int(x0 + (x1 - x0) * i / steps), int(y0 + (y1 - y0) * i / steps)) for i in range(1, steps + 1)]
        points.append((x1 + 1, y1 + 1))
        # A step that lands on the pixel the pointer is already on moves
        # nothing, and the page sees no move to wait for: short drags have
        # such steps.
        path = []
        for point in points:
            if point != (path[-1] if path else (x0, y0)):
                path.append(point)
        for x, y in path:
            step(x, y)
        # A target found during the drag may move as the drag redraws the
        # canvas around it: the pointer follows it, as a person's hand does.
        for _ in range(5 if callable(aim) else 0):
            x2, y2 = (int(v) for v in aim())
            if abs(x2 - x1) <= 1 and abs(y2 - y1) <= 1:
                break
            x1, y1 = x2, y2
            step(x1, y1)
    finally:
        j.x.xdo("mouseup", "1")
    # After a drag the drag-and-drop code swallows clicks until a timer of its
    # own (50 ms) has run, and on a fast machine the journey's next click came
    # sooner and was lost. A page timer set once the page has seen the button
    # go up, and longer than that one, runs after it whatever the load.
    wait_for("the page to see the button go up", lambda: j.js("return window.__tbUps") > 0, 30, 0.02)
    j.session.execute_async("setTimeout(arguments[arguments.length - 1], 100)")


def preview_onto(j, css):
    """For a drag under way: the pointer position that puts the dragged
    block's preview, whose centre is what the drop test measures, on the
    centre of the element `css`."""
    def point():
        j.wait_js(f"{css} during the drag", "return !!document.querySelector(arguments[0])", css)
        tx, ty = j.window.element_center(css)
        px, py = j.window.element_center(".drag-preview")
        cx, cy = j.x.pointer()
        return tx - (px - cx), ty - (py - cy)
    return point


def drag_block(j, start, end):
    """Drags a canvas block (or a palette item) and returns the pattern once the drop has changed
    it (or as it stands after a while, when the drop changed nothing)."""
    before = j.pattern()
    drag(j, start, end)
    try:
        return j.wait_js("the block to move", "const v = document.querySelector(arguments[0]).value; "
                         "return v !== arguments[1] && v", PATTERN_FIELD, before, timeout=15)
    except XInputError:
        return j.pattern()


def open_popup(j, button, opened, tries=3):
    """Clicks `button` until `opened` shows; a first click can go to closing
    a pop-up list the window still had open."""
    for attempt in range(tries):
        j.window.click(button)
        try:
            return j.wait_js(f"{opened} to show", f"return !!document.querySelector('{opened}')", timeout=5)
        except XInputError:
            if attempt == tries - 1:
                raise


def wait_file(path, check_bytes, what):
    def ready():
        if not os.path.exists(path):
            return False
        with open(path, "rb") as f:
            data = f.read()
        return data if check_bytes(data) else False
    return wait_for(what, ready, 30, 0.2)


def dialogs(j):
    """Visible named top-level windows other than the program's main window:
    the file dialogs, whatever the toolkit titles them."""
    return [w for w in j.x.windows_named(".") if w != j.window.id]


def focused_dialog(j, what):
    """Waits for the program's dialog to open and to have the X input focus;
    returns its window."""
    dialog = wait_for(what, lambda: (dialogs(j) or [None])[-1], 30, 0.2)

    def focused():
        if j.x.focused_window() == dialog:
            return True
        j.x.xdo("windowfocus", str(dialog), check=False)
        return False
    wait_for(f"{what} to take the focus", focused, 15, 0.2)
    return dialog


def save_through_dialog(j, path):
    """Waits for the program's save dialog, types the full path into its
    name field and presses Enter, as a person would."""
    dialog = focused_dialog(j, "the file dialog")
    j.x.key("ctrl+a")
    j.x.type(path)
    j.x.key("Return")
    wait_for("the file dialog to close", lambda: dialog not in dialogs(j), 30, 0.2)
    j.window.focus()


# ---------------------------------------------------------------- journeys

# What has the focus, as the checks name it: "canvas" for the canvas, else
# the control's label, else its tag (BODY when the focus fell to the page).
FOCUSED = ("(a => a.matches('[data-railroad-canvas]') ? 'canvas' : a.getAttribute('aria-label') || a.tagName)"
           "(document.activeElement)")


def journey_replace(j):
    """Builds a replacement from blocks and moves one by dragging its pill;
    then a group followed by a digit, and the capture rows of a pattern with
    named and unnamed groups, through several flavours' own engines."""
    j.open_panel("Test")
    j.wait_js("the test panel", f"return !!document.querySelector('{TEST_TEXT}')")
    j.commit_pattern("(\\w+)")
    j.click_and_type(TEST_TEXT, "ab")
    click_text(j, "[role=group] button, .test-mode button", "Replace")
    j.wait_js("the block builder", "return !!document.querySelector('.replace-builder')")
    click_text(j, ".replace-bar .bar-pill", "match")
    click_text(j, ".replace-bar .bar-pill", "-")
    # The group pill is the last pill of the groups bar.
    n = j.wait_js("the group pill", "return document.querySelectorAll('.replace-bar')[0].querySelectorAll('.bar-pill').length")
    j.window.click(".replace-bar:first-of-type .bar-pill, .replace-bar .bar-pill", n - 1)
    pills = "return [...document.querySelectorAll('.block-row .block-pill-label')].map(e => e.textContent)"
    built = j.wait_js("three pills", f"const p = ({pills.replace('return ', '')}); return p.length === 3 && p")
    check("the bars build three pills in order", built[:2] == ["match", "-"], built)
    field = "return (document.querySelector('.replace-field') || {}).textContent || ''"
    before = j.wait_js("the replacement text", field)

    # Drag the group pill in front of the first one: real pointer travel.
    drag(j, j.window.element_center(".block-row .block-pill", 2), j.window.element_center(".block-row .insert-zone", 0))
    try:
        moved = j.wait_js("the pills to move", f"const p = ({pills.replace('return ', '')}); "
                          "return p[0] !== 'match' && p", timeout=15)
    except XInputError:
        moved = j.js(pills)
    check("dragging a pill onto the first insert zone moves it there", moved == [built[2], "match", "-"], moved)
    after = j.js(field)
    check("the replacement text follows the new order", after != before and after.endswith("-"), [before, after])
    result = j.wait_js("the result to show the new order", "const t = document.body.innerText; "
                       "return t.includes('abab-') && t", timeout=15)
    check("the result shows the text built in the new order", bool(result))

    # Editing the pattern in its field is no new start: the sample text and
    # the replacement built from blocks stay.
    j.commit_pattern("(\\w)+")
    kept = j.js(f"return [document.querySelector('{TEST_TEXT}').value, "
                "document.querySelectorAll('.block-row .block-pill').length]")
    check("editing the pattern in its field keeps the test text and the replacement", kept == ["ab", 3], kept)

    # A group then a digit keeps meaning "group 1, then 0" in each flavour's
    # engine, which reads "$10" or "\10" as another group.
    while j.js("return document.querySelectorAll('.block-remove').length"):
        n = j.js("return document.querySelectorAll('.block-remove').length")
        j.window.click(".block-remove")
        j.wait_js("a block to go", "return document.querySelectorAll('.block-remove').length < arguments[0]", n)
    j.commit_pattern("(\\d)")
    j.click_and_type(TEST_TEXT, "a5b")
    click_text(j, ".replace-bar .bar-pill", "Group 1")
    j.click_and_type("#replace-custom-literal", "0")
    j.x.key("Return")
    j.wait_js("two pills", "return document.querySelectorAll('.block-row .block-pill').length === 2")
    inserted = "return [...document.querySelectorAll('[data-testid=diff] ins')].map(e => e.textContent).join('|')"
    for flavour in ("python", "php", "perl", "csharp", "java", "javascript"):
        choose_flavour(j, flavour)
        try:
            got = j.wait_js(f"{flavour}'s replacement", f"const t = ({inserted.replace('return ', '')}); return t === '50' && t", timeout=60)
        except XInputError:
            got = j.js(inserted)
        field = j.js("return document.querySelector('.replace-field').textContent")
        check(f"{flavour}: group 1 then 0 inserts 50", got == "50", [got, field])

    # A literal backslash and dollar stay one character each in the template
    # each engine program reads, as in the flavour's own library.
    j.click_and_type("#replace-custom-literal", "\\$")
    j.x.key("Return")
    j.wait_js("three pills", "return document.querySelectorAll('.block-row .block-pill').length === 3")
    for flavour in ("csharp", "python", "java"):
        choose_flavour(j, flavour)
        try:
            got = j.wait_js(f"{flavour}'s replacement", f"const t = ({inserted.replace('return ', '')}); "
                            "return t === '50\\\\$' && t", timeout=60)
        except XInputError:
            got = j.js(inserted)
        field = j.js("return document.querySelector('.replace-field').textContent")
        check(f"{flavour}: a literal backslash and dollar are inserted as they are", got == "50\\$", [got, field])

    # The capture rows follow each engine's numbering: .NET counts named
    # groups after the others, Ruby captures only named groups beside them.
    j.commit_pattern("(\\d)(?<y>\\w)(\\d)")
    j.click_and_type(TEST_TEXT, "1a2")
    click_text(j, "[role=group] button, .test-mode button", "Match")
    rows = "return [...document.querySelectorAll('.capture-row')].map(r => r.innerText.replace(/\\s+/g, ' ').trim())"
    for flavour, want in (("csharp", ["Group 1 1", "Group 2 2", "y a"]), ("ruby", ["y a"]), ("java", ["Group 1 1", "y a", "Group 3 2"])):
        choose_flavour(j, flavour)
        try:
            got = j.wait_js(f"{flavour}'s capture rows", f"const r = ({rows.replace('return ', '')}); "
                            "return JSON.stringify(r) === arguments[0] && r", json.dumps(want, separators=(",", ":")), timeout=60)
        except XInputError:
            got = j.js(rows)
        check(f"{flavour}: each capture row names the group the engine filled", got == want, got)

    # A named reference typed into the replacement field, in a flavour
    # without named references, is written by the group's number.
    choose_flavour(j, "php")
    click_text(j, "[role=group] button, .test-mode button", "Replace")
    j.wait_js("the block builder", "return !!document.querySelector('.replace-builder')")
    click_text(j, ".replace-bar .bar-pill", "Group 1")
    j.wait_js("the replacement field", "return !!document.querySelector('.replace-field')")
    j.x.move(*j.window.element_center(".replace-field"))
    j.x.xdo("click", "--repeat", "2", "--delay", "80", "1")
    j.wait_js("the field to be editable", "return document.activeElement.matches('.replace-field-editing')")
    j.x.key("ctrl+a")
    j.x.type("[${y}]")
    j.x.key("Return")
    written = j.wait_js("the typed template taken", "const f = document.querySelector('.replace-field:not(.replace-field-editing)'); "
                        "return f && f.textContent")
    try:
        got = j.wait_js("php's replacement", f"const t = ({inserted.replace('return ', '')}); return t === '[a]' && t", timeout=60)
    except XInputError:
        got = j.js(inserted)
    check("php: a typed ${y} inserts what y captured", written == "[$2]" and got == "[a]", [written, got])


def choose_flavour(j, flavour):
    """Chooses a flavour in the picker, with the pointer."""
    j.window.click(".flavor-chip")
    j.window.click(f"#flavor-option-{flavour}")
    j.wait_js(f"{flavour} to be chosen", "return !document.querySelector('.flavor-option')")


def journey_canvas(j):
    """Palette block onto the canvas, context menu, inline editor with the type
    picker and from the keys, SVG and PNG export through the real save dialog,
    and zoom."""
    home = j.env.vars["HOME"]
    j.wait_js("the palette", "return !!document.querySelector('[data-palette-item=digit]')")
    drag(j, j.window.element_center("[data-palette-item=digit]"), j.window.element_center("[data-railroad-canvas]"))
    j.wait_js("the dropped block in the pattern", f"return document.querySelector('{PATTERN_FIELD}').value === '\\\\d'")
    check("a digit block dragged from the palette is on the canvas and in the pattern", j.pattern() == "\\d", j.pattern())
    status = j.js("return document.querySelector('.status-bar').textContent")
    check("the status bar says what the pattern holds", "1 element" in status, status)

    # Enter in the pattern field takes the pattern and leaves the keys with
    # the canvas that draws it: the arrows go on from there to its blocks.
    j.commit_pattern("ab(c)")
    on = j.js(f"return {FOCUSED}")
    check("Enter in the pattern field commits and gives the focus to the canvas", on == "canvas", on)
    j.x.key("Right")
    picked = j.wait_js("an arrow to select a block", "const b = document.querySelector("
                       "'[data-railroad-canvas] .pill-block.is-selected'); return b && b.textContent")
    check("an arrow after Enter in the pattern field selects the first block", "ab" in picked, picked)
    j.commit_pattern("\\d")

    block = "[data-railroad-canvas] [data-node-id]"
    j.window.click(block, button=3)
    menu = j.wait_js("the context menu", "const m = document.querySelector('.node-context-menu'); "
                     "return m && m.getAttribute('aria-label')")
    check("a right-click opens the node's context menu", menu == "Digit", menu)
    click_text(j, "[role=menuitem] .menu-item-label", "Edit value…")
    j.wait_js("the inline editor", "return !!document.querySelector('.inline-editor select[aria-label=\"Element type\"]')")
    check("the inline editor offers the type picker", True)
    # The arrows only show a choice; Return takes it.
    select_option(j, ".inline-editor select[aria-label='Element type']", "word")
    j.x.key("Return")
    j.wait_js("the new type in the pattern", f"return document.querySelector('{PATTERN_FIELD}').value === '\\\\w'")
    check("choosing a type in the inline editor changes the node", j.pattern() == "\\w", j.pattern())
    # A press outside the popover closes it.
    j.window.click(".status-bar")
    j.wait_js("the inline editor to close", "return !document.querySelector('.inline-editor')")

    for kind, magic in (("SVG", lambda b: b.startswith(b"<svg")), ("PNG", lambda b: b.startswith(b"\x89PNG"))):
        path = os.path.join(home, f"diagram-{kind.lower()}.{kind.lower()}")
        open_popup(j, "button[aria-label='Export diagram']", ".canvas-export-popup.is-open")
        j.window.click(f"[data-export-{kind.lower()}]")
        save_through_dialog(j, path)
        data = wait_file(path, magic, f"the {kind} file")
        check(f"the {kind} export wrote a whole {kind} file where the dialog said", bool(data), path)

    # Escape in the export popup, with the focus on one of its items, gives
    # the focus back to the button that opened it, where Return opens it again.
    open_popup(j, "button[aria-label='Export diagram']", ".canvas-export-popup.is-open")
    j.js("document.querySelector('[data-export-png]').focus()")
    j.wait_js("the focus in the popup", "return !!document.activeElement.closest('.canvas-export-popup')")
    j.x.key("Escape")
    back = j.wait_js("the popup to close", "return !document.querySelector('.canvas-export-popup.is-open') && "
                     f"{FOCUSED}")
    check("Escape in the export popup gives the focus back to its button", back == "Export diagram", back)
    j.x.key("Return")
    j.wait_js("the popup open again from the keys", "return !!document.querySelector('.canvas-export-popup.is-open')")
    j.x.key("Escape")
    j.wait_js("the popup to close", "return !document.querySelector('.canvas-export-popup.is-open')")

    # Clear the canvas from the keys: the button is disabled once the canvas
    # is empty, and the canvas takes the focus and its keys (minus zooms out).
    j.js("document.querySelector('button[aria-label=\"Clear the canvas\"]').focus()")
    j.x.key("Return")
    on = j.wait_js("the canvas cleared", f"return document.querySelector('{PATTERN_FIELD}').value === '' && "
                   f"{FOCUSED}")
    check("Clear the canvas from the keys gives the focus to the canvas", on == "canvas", on)
    j.x.key("minus")
    zoom = j.wait_js("the canvas to take the key", "const z = document.querySelector('[data-zoom-label]').textContent; "
                     "return z !== '100%' && z")
    check("the cleared canvas takes its keys", zoom == "85%", zoom)
    j.x.key("0")
    j.wait_js("the canvas back at 100 %", "return document.querySelector('[data-zoom-label]').textContent === '100%'")

    # A row wider than 16,384 pixels is still drawn at twice its size; it
    # was once shrunk to that width, a third of the scale, without a word.
    j.commit_pattern("".join(f"(?:ab{i}|cd)\\d+x" for i in range(60)))
    width = j.wait_js("the long row", "const w = document.querySelector('[data-railroad-row]').offsetWidth; "
                      "return w > 16384 && w")
    path = os.path.join(home, "diagram-long.png")
    open_popup(j, "button[aria-label='Export diagram']", ".canvas-export-popup.is-open")
    j.window.click("[data-export-png]")
    save_through_dialog(j, path)
    data = wait_file(path, lambda b: b.startswith(b"\x89PNG") and len(b) > 24, "the long PNG file")
    png_width = int.from_bytes(data[16:20], "big") if data else 0
    check("a row wider than 16,384 pixels is exported at twice its size", png_width >= 2 * width, [width, png_width])

    # Zoomed out, the canvas scrolls over the drawing's scaled size, not over
    # its size at 100 %; and a block dragged at that zoom lands where dropped.
    j.commit_pattern("".join(f"(?:x{i}|y{i})" for i in range(12)))
    extent = """const c = document.querySelector('[data-railroad-canvas]');
const row = document.querySelector('[data-railroad-row]').getBoundingClientRect();
return {scroll: c.scrollWidth, row: Math.round(row.width), zoom: document.querySelector('[data-zoom-label]').textContent};"""
    full = j.wait_js("the long row and its scroll extent", f"const m = (() => {{ {extent} }})(); "
                     "return m.row > 1000 && m.scroll >= m.row && m")
    for _ in range(4):
        j.window.click("button[aria-label='Zoom out']")
    half = j.wait_js("the row drawn at 50 %", f"const m = (() => {{ {extent} }})(); "
                     "return m.zoom === '50%' && m.row <= arguments[0] / 2 + 2 && m", full["row"])
    check("at 50 % the canvas scrolls over the drawing's scaled width, not its width at 100 %",
          half["scroll"] <= half["row"] + 100, [full, half])

    # A block dragged into the empty group beside it lands there. The slots
    # join the drag only once it has started; without them the nearest target
    # would be the group's own block, and the drop would change nothing.
    j.commit_pattern("()\\d")
    j.wait_js("the empty group", "return !!document.querySelector(\"[data-slot-id^='insert-children-']\")")
    moved = drag_block(j, j.window.element_center(".railroad-row > .pill-block", 0),
                       j.window.element_center("[data-slot-id^='insert-children-']"))
    check("a block dragged onto the empty slot of a group at 50 % moves into the group", moved == "(\\d)", moved)
    for _ in range(4):
        j.window.click("button[aria-label='Zoom in']")
    j.wait_js("the canvas back at 100 %", "return document.querySelector('[data-zoom-label]').textContent === '100%'")

    # A block inside a group is the one a press on it drags, not the group.
    j.commit_pattern("(ab)c")
    j.wait_js("the group's block", "return !!document.querySelector('.block-frame .pill-block')")
    after_c = j.window.element_center(".railroad-row > .pill-block", 0)
    moved = drag_block(j, j.window.element_center(".block-frame .pill-block", 0), (after_c[0] + 30, after_c[1]))
    check("a block dragged out of a group leaves the group where it was", moved == "()cab", moved)

    # The dragged pill is centred on the pointer, so a palette item grabbed at
    # the far end of its row lands where the pointer lets go of it.
    j.commit_pattern("x.z")
    j.wait_js("three blocks", "return document.querySelectorAll('[data-railroad-canvas] .pill-block').length === 3")
    row = j.js("const r = document.querySelector('[data-palette-item=digit]').getBoundingClientRect(); "
               "return [r.right - 12, r.top + r.height / 2]")
    dropped = drag_block(j, j.window.to_screen(*row),
                         lambda: j.window.element_center("[data-slot-id='insert-root-1']"))
    check("a palette item grabbed at the end of its row lands on the slot under the pointer", dropped == "x\\d.z", dropped)

    # Into a group that holds blocks: its slots are drawn only once the drag
    # runs, and a drop on one lands in the group.
    j.commit_pattern("(a)")
    j.wait_js("the group's block", "return !!document.querySelector('.block-frame .pill-block')")
    dropped = drag_block(j, j.window.element_center("[data-palette-item=digit]"),
                         preview_onto(j, "[data-slot-id^='insert-children-'][data-slot-id$='-1']"))
    check("a digit dropped on the slot after a group's block lands in the group", dropped == "(a\\d)", dropped)

    # Hovering links the coloured pattern and the canvas both ways: a token
    # rings its block, a quantifier token rings the block's badge, a block
    # marks its token, and leaving takes every mark away.
    j.commit_pattern("a\\d+")
    j.wait_js("the quantifier in the overlay", "return !!document.querySelector('.description-overlay .cp-pill')")
    letter, digit = j.js("return [...document.querySelectorAll('[data-railroad-canvas] .pill-block')]"
                         ".map((e) => e.dataset.nodeId)")
    marks = """return {
  blocks: [...document.querySelectorAll('[data-railroad-canvas] .pill-block.is-hovered')].map((e) => e.dataset.nodeId),
  badges: [...document.querySelectorAll('[data-railroad-canvas] .quant-badge.is-ringed')].map((e) => e.dataset.nodeId),
  tokens: [...document.querySelectorAll('.description-overlay .cp-token.is-hovered')].map((e) => e.dataset.nodeId)};"""

    def hover(css, want, what):
        j.x.move(*j.window.element_center(css))
        got = j.wait_js(what, f"const m = (() => {{ {marks} }})(); return JSON.stringify(m) === arguments[0] && m",
                        json.dumps(want, separators=(",", ":")))
        check(what, got == want, got)

    hover(f".description-overlay .cp-token[data-node-id='{letter}']",
          {"blocks": [letter], "badges": [], "tokens": [letter]}, "hovering a token of the pattern rings its block")
    hover(f".description-overlay .cp-token[data-node-id='{digit}:q']",
          {"blocks": [], "badges": [f"{digit}:q"], "tokens": [f"{digit}:q"]},
          "hovering a quantifier token rings its block's badge only")
    hover(f"[data-railroad-canvas] .pill-block[data-node-id='{digit}']",
          {"blocks": [digit], "badges": [], "tokens": [digit]}, "hovering a block marks its token in the pattern")
    hover(".canvas-toolbar", {"blocks": [], "badges": [], "tokens": []}, "leaving the blocks takes every mark away")

    # The node menu is worked with the keys alone: Shift+F10 on the selected
    # block, the arrows to an item and into its submenu, Return to act; the
    # focus then goes back to the block.
    j.commit_pattern("\\d")
    j.window.click("[data-railroad-canvas] .pill-block")
    j.wait_js("the block selected", "return !!document.querySelector('[data-railroad-canvas] .pill-block.is-selected')")
    j.x.key("shift+F10")
    j.wait_js("the menu with the keys in it", "const m = document.querySelector('.node-context-menu'); "
              "return m && m.contains(document.activeElement)")
    focused = "return document.activeElement.querySelector(':scope > .menu-item-label')?.textContent"

    def arrow_to(label, key="Down"):
        for _ in range(20):
            if j.js(focused) == label:
                return True
            before = j.js("return document.activeElement")
            j.x.key(key)
            j.wait_js("the focus to move", "return document.activeElement !== arguments[0]", before)
        return j.js(focused) == label

    check("the arrows reach an item of the node menu", arrow_to("Wrap in"), j.js(focused))
    j.x.key("Right")
    j.wait_js("the submenu with the focus", "return !!document.activeElement.closest('.context-submenu')")
    check("the arrows reach an item of its submenu", arrow_to("Neg. lookahead"), j.js(focused))
    j.x.key("Return")
    j.wait_js("the wrap in the pattern", f"return document.querySelector('{PATTERN_FIELD}').value === '(?!\\\\d)'")
    back = j.wait_js("the focus back on the block",
                     "const a = document.activeElement; return a.matches('[data-railroad-canvas] [data-node-id]') "
                     "&& !document.querySelector('.node-context-menu') && a.dataset.nodeKind")
    check("Return on a submenu item acts, closes the menu and gives the focus back to the block",
          j.pattern() == "(?!\\d)" and back == "digit", [j.pattern(), back])

    # Enter on a block opens the inline editor with the keys in it: Tab goes on
    # from the type picker to the text field, and Escape gives the focus back
    # to the block.
    j.commit_pattern("ab\\d")
    j.window.click("[data-railroad-canvas] .pill-block")
    j.wait_js("the block selected", "return !!document.querySelector('[data-railroad-canvas] .pill-block.is-selected')")
    j.x.key("Return")
    first = j.wait_js("the inline editor with the focus", "const e = document.querySelector('.inline-editor'); "
                      "return e && e.contains(document.activeElement) && document.activeElement.getAttribute('aria-label')")
    check("Enter on a block opens the inline editor with the focus on its type picker", first == "Element type", first)
    j.x.key("Tab")
    j.wait_js("the editor's text field focused", "return document.activeElement.matches('.inline-editor input.ins-input')")
    j.x.key("ctrl+a")
    j.x.type("Z")
    j.wait_js("the typed text in the pattern", f"return document.querySelector('{PATTERN_FIELD}').value !== 'ab\\\\d'")
    check("keys typed into the inline editor's text field edit the node", j.pattern() == "Z\\d", j.pattern())
    j.x.key("Escape")
    back = j.wait_js("the focus back on the block", "const a = document.activeElement; "
                     "return !document.querySelector('.inline-editor') && a.matches('[data-railroad-canvas] [data-node-id]') "
                     "&& a.textContent")
    check("Escape closes the inline editor and gives the focus back to the block", "Z" in back, back)

    # Typing into a class member's text in the inline editor: every key lands,
    # and a dash stays a character of the class.
    j.commit_pattern("[x]q")
    j.wait_js("the member's block", "return !!document.querySelector('.block-frame .pill-block')")
    j.x.move(*j.window.element_center(".block-frame .pill-block"))
    j.x.xdo("click", "--repeat", "2", "--delay", "80", "1")
    field = ".inline-editor input.ins-input"
    j.wait_js("the inline editor's text field", f"return !!document.querySelector('{field}')")
    j.window.click(field)
    j.x.key("End")
    j.x.type("yz")
    j.wait_js("both characters in the class", f"return document.querySelector('{PATTERN_FIELD}').value === '[xyz]q'")
    still = j.js(f"const f = document.querySelector('{field}'); return f === document.activeElement && f.value")
    check("typing into a class member keeps the inline editor on the member typed", still == "z", still)
    j.x.type("-")
    j.wait_js("the dash in the class", f"return document.querySelector('{PATTERN_FIELD}').value !== '[xyz]q'")
    check("a dash typed into a class member is written as a character, not a range",
          j.pattern() == "[xyz\\-]q", j.pattern())
    j.x.key("Escape")

    # A long pattern's coloured text and sentence scroll inside the overlay;
    # the canvas above keeps most of the pane and the hide button stays in view.
    long_pattern = "|".join(f"{chr(97 + i % 23)}{i}\\d" for i in range(150))
    j.click_and_type(PATTERN_FIELD, long_pattern, paste=True)
    j.x.key("Return")
    j.wait_js("the long pattern on the canvas",
              "return document.querySelectorAll('[data-railroad-canvas] [data-node-id]').length >= 300")
    # The overlay follows the canvas a draw later.
    j.wait_js("the long pattern in the overlay",
              "return document.querySelectorAll('.description-overlay .cp-token').length >= 300")
    sizes = j.js("""const pane = document.querySelector('.railroad-pane').getBoundingClientRect();
const canvas = document.querySelector('[data-railroad-canvas]').getBoundingClientRect();
const overlay = document.querySelector('.description-overlay');
const hide = overlay.querySelector('.description-toggle').getBoundingClientRect();
const box = overlay.getBoundingClientRect();
return {pane: pane.height, canvas: canvas.height, scrolls: overlay.scrollHeight > overlay.clientHeight,
        hideShown: hide.top >= box.top && hide.bottom <= box.bottom};""")
    check("a long pattern leaves the canvas most of the pane, its description scrolling beneath",
          sizes["canvas"] >= sizes["pane"] / 2 and sizes["scrolls"] and sizes["hideShown"], sizes)

    # Controls of a look of their own show the accent focus ring when the
    # keys reach them, as the other controls do, not WebKit's faint default.
    j.open_panel("AI Builder")
    j.wait_js("the AI panel's quick buttons", "return !!document.querySelector('.ai-quick')")
    rings = {}
    for css in (".palette-toggle", ".description-toggle", ".ai-quick", ".ai-mic"):
        if not j.js("return !!document.querySelector(arguments[0])", css):
            continue
        # Reached with the keys: one Tab back from it and one forward again.
        j.js("document.querySelector(arguments[0]).focus()", css)
        j.x.key("shift+Tab")
        j.wait_js("the focus to move back", "return !document.activeElement.matches(arguments[0])", css)
        j.x.key("Tab")
        rings[css] = j.wait_js(f"the focus back on {css}", "const e = document.activeElement, s = getComputedStyle(e);"
                               "return e.matches(arguments[0]) && (e.matches(':focus-visible') ? "
                               "[s.outlineStyle, s.boxShadow] : 'no visible focus')", css)
    check("the sidebar toggle, the description toggle and the AI's buttons show the accent focus ring",
          len(rings) >= 3 and all(r != "no visible focus" and r[0] == "none" and r[1] != "none" for r in rings.values()),
          rings)


# GTK's own words for Copy and Quit, which the menus' standard items carry
# in the interface's language.
GTK_WORDS = {"nl": ("_Kopiëren", "A_fsluiten"), "fr": ("_Copier", "_Quitter"), "de": ("_Kopieren", "_Beenden"),
             "en": ("_Copy", "_Quit")}


def language_locales(j):
    """Compiles a locale for each interface language into the journey's
    folder and points the program at them: a machine has GTK's catalogues
    for these languages but often no locale to read them in. Returns the
    languages that have one."""
    folder = os.path.join(j.root, "locales")
    os.makedirs(folder)
    made = {"en"}
    for language, name in (("nl", "nl_NL"), ("fr", "fr_FR"), ("de", "de_DE")):
        if shutil.which("localedef") and os.path.exists(f"/usr/share/i18n/locales/{name}"):
            out = subprocess.run(["localedef", "-i", name, "-f", "UTF-8", os.path.join(folder, f"{name}.UTF-8")],
                                 capture_output=True, text=True)
            if out.returncode == 0:
                made.add(language)
            else:
                print(f"localedef {name}: {out.stderr.strip()}")
    j.env.vars["LOCPATH"] = folder
    return made


def title_bar_brightness(j):
    """Mean brightness (0 black, 1 white) of the empty right half of the
    window's title bar, read from the screen."""
    wx, wy, ww, _ = j.window.geometry()
    top = j.window.page_offset()[1]
    box = f"{ww // 3}x{top - wy - 8}+{wx + ww // 2}+{wy + 4}"
    shot = subprocess.run(["import", "-window", "root", "png:-"], env=j.display.env(os.environ), capture_output=True,
                          check=True, timeout=30).stdout
    out = subprocess.run(["convert", "png:-", "-crop", box, "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"],
                         input=shot, capture_output=True, check=True, timeout=30).stdout
    return float(out.decode().strip())


def journey_settings(j):
    """Each of the four languages, in the page and in the native menus, the
    standard items in GTK's own words; the title bar takes the page's look."""
    for item, mode, dark in (("theme_dark", "dark", True), ("theme_light", "light", False),
                             ("theme_dark", "dark", True), ("theme_auto", "light", False)):
        command(j.session, "test_hook_activate_menu", {"id": item})
        j.wait_js(f"the page in {mode}", "return document.documentElement.dataset.theme === arguments[0]", mode)
        try:
            wait_for(f"the title bar to turn {mode}", lambda: (title_bar_brightness(j) < 0.3) == dark, 15, 0.2)
        except XInputError:
            pass
        check(f"{item}: the title bar is {'dark' if dark else 'light'} with the page",
              (title_bar_brightness(j) < 0.3) == dark, title_bar_brightness(j))

    expect = {"nl": ("Instellingen", "Handige tips"), "fr": ("Réglages", None), "de": ("Einstellungen", "Tipps"),
              "en": ("Settings", "Tips")}
    j.window.click("button[aria-label='Settings']")
    j.wait_js("the settings overlay", "return !!document.querySelector('#settings-locale')")
    order = j.js("return [...document.querySelector('#settings-locale').options].map(o => o.value)")
    for locale in ("nl", "fr", "de", "en"):
        # A new language draws the page afresh and the list loses the focus,
        # so a person steps one language at a time.
        while j.js("return document.querySelector('#settings-locale').value") != locale:
            here = order.index(j.js("return document.querySelector('#settings-locale').value"))
            select_option(j, "#settings-locale", order[here + (1 if order.index(locale) > here else -1)])
        j.wait_js(f"the page in {locale}", "return document.documentElement.lang === arguments[0] || "
                  "document.querySelector('#settings-locale').value === arguments[0]", locale)
        bar = wait_for(f"the menus in {locale}", lambda: (lambda b: b if b[1]["title"] != "File" or locale == "en"
                                                          else None)(command(j.session, "test_hook_menu")["value"]), 20)
        tips = next((i["label"] for m in bar for i in m["items"] if isinstance(i, dict) and i["id"] == "help_tips"), None)
        if expect[locale][1]:
            check(f"the Help menu's tips item reads {expect[locale][1]!r} in {locale}", tips == expect[locale][1], tips)
        check(f"the native menus follow the language {locale}", (bar[1]["title"] == "File") == (locale == "en"),
              [m["title"] for m in bar])
        if locale in j.locales:
            words = (bar[2]["items"][4]["label"], bar[0]["items"][-1]["label"])
            check(f"the standard items Copy and Quit read {GTK_WORDS[locale]} in {locale}", words == GTK_WORDS[locale],
                  words)
        else:
            print(f"no locale for {locale} can be made here: its standard items are not read")
        # Element names stay English in every language.
        palette = j.js("return [...document.querySelectorAll('[data-palette-item=digit]')].map(e => e.textContent).join()")
        check(f"the palette's element names stay English in {locale}", "Digit" in palette, palette)

    # Closing Settings gives the focus back to what it was opened from, also
    # after changes of language drew the whole interface anew: first the
    # settings button, then a block, whose arrow keys go on working.
    def close_settings():
        j.x.key("Escape")
        j.wait_js("the settings to close", "return !document.querySelector('#settings-locale')")
        return j.js("const a = document.activeElement; return a.matches('[data-railroad-canvas] .pill-block') "
                    "? a.dataset.nodeId : a.getAttribute('aria-label') || a.tagName")

    landed = close_settings()
    check("closing Settings after changes of language gives the focus back to the settings button",
          landed == "Settings", landed)
    j.commit_pattern("ab(c)d")
    j.window.click("[data-railroad-canvas] .pill-block")
    opener = j.wait_js("the block selected with the focus", "const a = document.activeElement; "
                       "return a.matches('[data-railroad-canvas] .pill-block.is-selected') && a.dataset.nodeId")
    j.x.key("ctrl+comma")
    j.wait_js("the settings overlay", "return !!document.querySelector('#settings-locale')")
    for locale, gear in (("nl", "Instellingen"), ("en", "Settings")):
        select_option(j, "#settings-locale", locale)
        j.wait_js(f"the page in {locale}", "return document.querySelector('.activity-bar button[aria-pressed]')"
                  ".getAttribute('aria-label') === arguments[0]", gear)
    landed = close_settings()
    check("closing Settings after changes of language gives the focus back to the block it was opened from",
          landed == opener, [opener, landed])
    j.x.key("Right")
    picked = j.wait_js("an arrow to select the next block", "const b = document.querySelector("
                       "'[data-railroad-canvas] [data-node-id][aria-pressed=true]'); "
                       "return b && b.dataset.nodeId !== arguments[0] && b.dataset.nodeId", opener)
    check("the arrows go on from the block after Settings closed", bool(picked), picked)


def journey_inspect(j):
    """A node selected on the canvas: the Inspector tab's dot, the inspector,
    the breakdown and help panels all speak of it; the inspector's stepper and
    type picker are worked with the keys."""
    j.commit_pattern("a\\d+")
    j.window.click("[data-railroad-canvas] [data-node-id]", 1)
    j.wait_js("the inspector", "return [...document.querySelectorAll('.ins-type-name')].some(e => e.textContent === 'Digit')")
    check("a click on a block opens the inspector on that node", True)
    dot = j.js("return !!document.querySelector('[role=tab][aria-label=Inspector] [data-node-selected]')")
    check("the Inspector tab shows its node-selected dot", dot)

    j.open_panel("Breakdown")
    text = j.wait_js("the breakdown", "const p = document.querySelector('#side-panel[data-panel=breakdown]'); "
                     "return p && p.innerText")
    check("the breakdown lists the pattern's parts", "\\d" in text or "Digit" in text, text[:200])
    j.open_panel("Help")
    help_text = j.wait_js("the help panel", "const p = document.querySelector('#side-panel[data-panel=help]'); "
                          "return p && p.innerText")
    check("the help panel shows", len(help_text) > 20, help_text[:200])

    # A run of spaces is shown as it is, on the block, in the inspector and
    # in the description (innerText is what the page draws).
    j.commit_pattern("a   b")
    j.open_panel("Inspector")
    j.window.click("[data-railroad-canvas] [data-node-id]")
    j.wait_js("the inspector on the literal", "return !!document.querySelector('.ins-type-desc')")
    shown = j.js("""return [document.querySelector('[data-railroad-canvas] [data-node-id]').innerText,
  document.querySelector('.ins-type-desc').innerText, document.querySelector('[data-description]').innerText]""")
    check("spaces in a literal are shown as typed", all("a   b" in text for text in shown), shown)

    # Undo in the inspector's text field stays in that field: WebKit's one
    # undo history for the page would otherwise go on into the pattern field
    # (and redo there doubled the pattern).
    j.commit_pattern("ab(c)")
    j.window.click("[data-railroad-canvas] [data-node-id]")
    text_field = "[...document.querySelectorAll('input.ins-input')].find(e => e.value === 'ab' && e.offsetParent)"
    j.wait_js("the inspector's text field", f"return !!{text_field}")
    j.js(f"const f = {text_field}; f.focus(); f.setSelectionRange(2, 2)")
    j.x.type("xyz")
    j.wait_js("the typed text in the pattern", f"return document.querySelector('{PATTERN_FIELD}').value === 'abxyz(c)'")
    j.x.key("ctrl+z")
    j.wait_js("the typing undone", f"return {text_field} !== undefined")
    # One more undo than the field has, then a letter: it lands where the focus is after that undo.
    j.x.key("ctrl+z")
    j.x.type("q")
    landed = j.wait_js("the letter typed after the undo",
                       "const f = [...document.querySelectorAll('input.ins-input')]"
                       ".find(e => e.offsetParent && e.value.endsWith('q')); "
                       f"const p = document.querySelector('{PATTERN_FIELD}'); "
                       "return f ? 'inspector' : p.value.includes('q') ? 'pattern: ' + p.value : null")
    check("an undo past an inspector field's own edits stays in it", landed == "inspector", landed)

    # Keys in the repetition stepper stay with it: Backspace there does not
    # delete the node, and the Up after it steps the count.
    j.commit_pattern("x\\d{12,15}y")
    j.open_panel("Inspector")
    j.window.click("[data-railroad-canvas] [data-node-id]", 1)
    stepper = "#side-panel [role=spinbutton][aria-label='Minimum repetitions']"
    j.wait_js("the repetition stepper", "return !!document.querySelector(arguments[0])", stepper)
    j.click_field(stepper, "the repetition stepper")
    j.x.key("BackSpace")
    j.x.key("Up")
    j.wait_js("the pattern to change", f"return document.querySelector('{PATTERN_FIELD}').value !== 'x\\\\d{{12,15}}y'")
    check("Backspace in the repetition stepper leaves the node, and the stepper takes the next key",
          j.pattern() == "x\\d{13,15}y", j.pattern())

    # The type picker is worked with the keys: an arrow only shows the next
    # choice, Return takes it, and the new node's picker keeps the focus.
    j.commit_pattern("ab")
    j.window.click("[data-railroad-canvas] [data-node-id]")
    picker = "#side-panel select[aria-label='Element type']"
    j.wait_js("the type picker", "return !!document.querySelector(arguments[0])", picker)
    j.window.click("#side-panel label.ins-row:has(select[aria-label='Element type']) .ins-row-label")
    j.wait_js("the type picker focused", "return document.activeElement === document.querySelector(arguments[0])", picker)
    for step in (1, 2):
        before, shown = j.pattern(), j.js("return document.querySelector(arguments[0]).value", picker)
        j.x.key("Down")
        j.wait_js("the next choice shown", "return document.querySelector(arguments[0]).value !== arguments[1]", picker, shown)
        check(f"an arrow on the type picker only shows a choice ({step})", j.pattern() == before, j.pattern())
        j.x.key("Return")
        j.wait_js("the choice taken", f"return document.querySelector('{PATTERN_FIELD}').value !== arguments[0]", before)
        kept = j.wait_js("the new node's picker focused",
                         "return document.activeElement === document.querySelector(arguments[0])", picker)
        check(f"Return takes the choice and the new node's picker keeps the focus ({step})", kept, j.pattern())


def hand_file(j, css, path):
    """Gives a file to a page's file field. The program runs under WebDriver,
    which takes over the page's file chooser, so the file goes in the
    WebDriver way instead of through a dialog."""
    j.wait_js(f"the file field {css}", f"return !!document.querySelector('{css}')")
    field = j.session.cmd("POST", "/element", {"using": "css selector", "value": css})
    j.session.cmd("POST", f"/element/{next(iter(field.values()))}/value", {"text": path})


def library_count(j):
    """The number of patterns the library's header line names."""
    text = j.js("return document.querySelector('[data-library-count]').textContent")
    return int(text.split()[0])


def journey_library(j):
    """Load a built-in, save the current pattern, make a folder, drag a card
    into it, export the library and import the file again."""
    home = j.env.vars["HOME"]
    j.open_panel("Library")
    j.wait_js("the built-in patterns", "return document.querySelectorAll('.lib-card').length > 0")
    builtin = j.js("return document.querySelector('.lib-card .lib-card-pattern').textContent")
    j.window.click(".lib-card .lib-card-pattern")
    j.x.xdo("click", "--repeat", "2", "--delay", "80", "1")
    j.wait_js("the built-in in the pattern field", f"return document.querySelector('{PATTERN_FIELD}').value !== ''")
    check("a double-click loads a built-in into the pattern field", j.pattern() in builtin, [j.pattern(), builtin])

    j.commit_pattern("saved\\d+")
    before = library_count(j)
    j.window.click(".lib-save")
    wait_for("the saved pattern to be counted", lambda: library_count(j) == before + 1, 15)
    saved_idx = j.js("return [...document.querySelectorAll('.lib-card .lib-card-pattern')]"
                     ".findIndex(e => e.textContent.includes('saved'))")
    check("Save Current adds a card for the pattern", saved_idx >= 0, saved_idx)

    j.window.click("button[aria-label='Create new folder']")
    j.wait_js("the new folder field", "return document.activeElement && document.activeElement.tagName === 'INPUT'")
    j.x.type("Mine")
    j.x.key("Return")
    row = "[role=treeitem][data-folder-id]"
    mine = index_of(j, row + " .lib-folder-name", "Mine")
    check("a new folder is listed", mine >= 0, mine)

    drag(j, j.window.element_center(".lib-card .lib-card-pattern", saved_idx), j.window.element_center(row, mine))
    filed = j.wait_js("the card to be filed", """
const rows = [...document.querySelectorAll(arguments[0])];
const r = rows.find(x => x.querySelector('.lib-folder-name')?.textContent === 'Mine');
return r && r.querySelector('.lib-count-badge').textContent === '1' && r.textContent;""", row, timeout=15)
    check("dragging a card onto a folder files it there", bool(filed), filed)

    # A card deleted from the keys hands the focus to the next card, and the
    # panel's close button to the panel's tab, where Return opens it again.
    names = j.js("return [...document.querySelectorAll('.lib-card')].map(c => [c.querySelector('.lib-card-name')"
                 ".textContent, c.querySelector('.lib-card-pattern').textContent.includes('saved')])")
    gone = next(i for i, (_, saved) in enumerate(names[:-1]) if not saved)
    had = library_count(j)
    j.js("document.querySelectorAll('.lib-card .lib-danger')[arguments[0]].focus()", gone)
    j.x.key("Return")
    wait_for("the card to go", lambda: library_count(j) == had - 1, 15)
    landed = j.js("const a = document.activeElement; return a.matches('.lib-card-name') ? a.textContent : a.tagName")
    check("deleting a card from the keys gives the focus to the next card", landed == names[gone + 1][0],
          [names[gone][0], landed])
    j.js("document.querySelector('#side-panel .panel-close').focus()")
    j.x.key("Return")
    j.wait_js("the panel to close", "return !document.querySelector('#side-panel')")
    landed = j.js(f"return {FOCUSED}")
    check("closing the panel from the keys gives the focus to its tab", landed == "Library", landed)
    j.x.key("Return")
    j.wait_js("the library open again from the keys", "return !!document.querySelector('#side-panel[data-panel=library]')")
    # Its own key (the View menu's accelerator) closes it too, with the focus
    # on a card: the focus goes to the tab all the same.
    j.js("document.querySelector('#side-panel .lib-card-name').focus()")
    j.wait_js("the focus on a card", "return document.activeElement.matches('#side-panel .lib-card-name')")
    j.x.key("ctrl+6")
    j.wait_js("the panel to close by its key", "return !document.querySelector('#side-panel')")
    landed = j.js(f"return {FOCUSED}")
    check("closing the panel by its key gives the focus it held to its tab", landed == "Library", landed)
    j.x.key("Return")
    j.wait_js("the library open again", "return !!document.querySelector('#side-panel[data-panel=library]')")

    # Export and import live in the settings overlay.
    total = library_count(j)
    j.window.click("button[aria-label='Settings']")
    j.wait_js("the import/export section", "return !!document.querySelector('.lib-io')")
    export_path = os.path.join(home, "library.json")
    click_text(j, ".lib-io button", "SnippetsLab")
    save_through_dialog(j, export_path)
    data = wait_file(export_path, lambda b: b.strip().startswith((b"{", b"[")), "the exported library")
    check("the export wrote the library file", b"saved" in data, data[:200])
    if not j.js("return !!document.querySelector('.lib-io')"):
        j.window.click("button[aria-label='Settings']")
    hand_file(j, ".lib-io input[type=file]", export_path)
    try:
        wait_for("the imported patterns", lambda: library_count(j) > total, 30)
    except XInputError:
        pass
    check("importing the exported file adds its patterns", library_count(j) > total, [total, library_count(j)])


def journey_imports(j):
    """A palette file and a translation file imported in the settings."""
    home = j.env.vars["HOME"]
    palette = os.path.join(home, "sea.json")
    with open(palette, "w") as f:
        json.dump({"id": "journey-sea", "name": "Journey Sea", "supports": "both",
                   "light": {"--bg-main": "#a0c0e0"}, "dark": {"--bg-main": "#102030"}}, f)
    words = os.path.join(home, "nl.json")
    with open(words, "w") as f:
        json.dump({"locale": "nl", "name": "Journey NL", "messages": {"ui.activity.settings": "Voorkeuren"}}, f)
    j.window.click("button[aria-label='Settings']")
    j.wait_js("the settings overlay", "return !!document.querySelector('#settings-locale')")
    hand_file(j, "[data-testid=palette-file]", palette)
    applied = j.wait_js("the imported palette to apply", "const v = document.documentElement.style"
                        ".getPropertyValue('--bg-main').trim(); return ['#a0c0e0', '#102030'].includes(v) && v")
    check("an imported palette becomes the active one", bool(applied), applied)
    listed = j.wait_js("the palette in the list", "return [...document.querySelectorAll('option')]"
                       ".some(o => o.textContent.startsWith('Journey Sea'))", timeout=15)
    check("the imported palette is listed among the custom ones", listed)
    hand_file(j, "[data-testid=translation-file]", words)
    # The import switches to the imported language and marks it as custom.
    label = j.wait_js("the override in the page", "const b = document.querySelector('.activity-bar button[aria-label=Voorkeuren]');"
                      " return b && b.getAttribute('aria-label')")
    marked = j.wait_js("the language marked custom", "const o = document.querySelector('#settings-locale option[value=nl]');"
                       " return o && o.textContent.includes(' · ') && o.textContent")
    check("the imported language is marked as having an override", bool(marked), marked)
    check("the imported translation shows in Dutch", label == "Voorkeuren", label)


def journey_code(j):
    """The code panel's copy reaches the system clipboard: the snippet is
    pasted back into the test text with a real Ctrl+V. The toolbar's Paste
    button takes a pattern from the clipboard."""
    j.commit_pattern("needle\\d+")
    j.open_panel("Code")
    button = j.wait_js("the copy button", "const b = document.querySelector('.code-copy'); return b && b.getAttribute('title')")
    code = j.js("return document.querySelector('.code-panel pre, pre').innerText")

    # With a block selected, keys pressed in a modal dialog leave the pattern
    # alone, and Ctrl+C copies text selected in a panel, not the block.
    j.window.click("[data-railroad-canvas] .pill-block")
    j.wait_js("the block selected", "return !!document.querySelector('[data-railroad-canvas] .is-selected')")
    j.x.key("ctrl+comma")
    j.wait_js("the settings dialog", "return !!document.querySelector('dialog.modal[open]')")
    # Tab moves the focus from the card to its first control: once it has,
    # the keys before it have been handled too.
    j.x.key("Delete", "BackSpace", "ctrl+z", "Tab")
    j.wait_js("the keys to reach the dialog",
              "const a = document.activeElement; return !!a.closest('dialog.modal') && !a.matches('.modal-card')")
    check("keys pressed in the settings dialog leave the pattern behind it alone", j.pattern() == "needle\\d+", j.pattern())
    j.x.key("Escape")
    j.wait_js("the settings dialog to close", "return !document.querySelector('dialog.modal')")
    # The settings took the side panel's place, and a click on a block shows
    # the inspector: the Code panel comes back after it.
    j.window.click("[data-railroad-canvas] .pill-block")
    j.wait_js("the block selected", "return !!document.querySelector('[data-railroad-canvas] .is-selected')")
    j.open_panel("Code")
    j.wait_js("the snippet", "return !!document.querySelector('.code-panel pre, pre')")
    j.x.move(*j.window.element_center(".code-panel pre, pre"))
    j.x.xdo("click", "--repeat", "3", "--delay", "80", "1")
    chosen = j.wait_js("text selected in the snippet", "const t = getSelection().toString(); return t.trim().length > 3 && t")
    j.x.key("ctrl+c")
    copied = wait_for("the selected text on the clipboard", lambda: (lambda out: out.strip() == chosen.strip() and out)(
        j.x.run("xclip", "-o", "-selection", "clipboard", check=False)), 60, 0.2)
    selected = j.js("return !!document.querySelector('[data-railroad-canvas] .is-selected')")
    check("Ctrl+C copies text selected in a panel while a block is selected", bool(copied) and selected,
          [copied, chosen, selected])
    j.window.click(".code-copy")
    j.wait_js("the copy to be confirmed", "return document.querySelector('.code-copy').textContent === 'Copied'")
    j.open_panel("Test")
    j.click_and_type(TEST_TEXT, "x")
    j.x.key("ctrl+a", "ctrl+v")
    pasted = j.wait_js("the pasted code", "const v = document.querySelector(arguments[0]).value; return v.length > 20 && v",
                       TEST_TEXT)
    check(f"{button} puts the snippet on the system clipboard", "needle" in pasted and pasted.strip() == code.strip(),
          [pasted[:120], code[:120]])

    # The toolbar's Paste button reads what another program put on the
    # clipboard: the pattern's body is replaced, the test text stays.
    j.x.hold_clipboard("  foo|bar\n")
    j.window.click("button[title='Paste a pattern from the clipboard']")
    try:
        wait_for("the pattern from the Paste button", lambda: j.pattern() == "foo|bar", 30, 0.1)
    except XInputError:
        pass
    kept = j.js("return document.querySelector(arguments[0]).value", TEST_TEXT)
    check("the Paste button pastes another program's clipboard text as the pattern", j.pattern() == "foo|bar", j.pattern())
    check("the Paste button leaves the test text alone", kept == pasted, kept[:120])


def badge_settled(j, what, timeout):
    """The count badge's text once it no longer shows a pending run."""
    return j.wait_js(what, f"const b = document.querySelector('{BADGE}'); "
                     "return b && !b.textContent.startsWith('…') && b.textContent", timeout=timeout)


def journey_bigtext(j):
    """A text of several MiB pasted with a real Ctrl+V is matched in a worker:
    the count appears, the window keeps painting while a slow run goes on,
    and a newer run does not wait for the one it replaces."""
    size = 3 * 1024 * 1024
    filler = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do\n"
    rows, n = [], 0
    while sum(map(len, rows)) < size:
        rows.append(f"needle{n} sits in row {n}\n" if n % 64 == 0 else filler)
        n += 1
    text = "".join(rows)[:size]
    # The first branch scans the rest of the line twice over from every
    # position and never matches: seconds of engine time on this text, with
    # no backtracking deep enough for the engine to give up. Ignoring case,
    # its class leaves out every letter and it fails at once. The second
    # branch counts, either way.
    count = len(re.findall(r"needle\d+", text))

    open_test_text(j, "[^\\nA-Z]*[^\\nA-Z]*!|needle\\d+")
    j.x.paste(text)
    # The field holds the lines around the caret, which the paste leaves at the end.
    j.wait_js("the pasted text", "const v = document.querySelector(arguments[0]).value; "
              "return v.length > 0 && arguments[1].endsWith(v.slice(-200))", TEST_TEXT, text[-4096:], timeout=300)
    shown = badge_settled(j, "the count of the pasted text", 300)
    check("the count of a pasted multi-MiB text appears", shown == f"{count} Matches", [shown, count])
    first = j.wait_js("the first highlight", "const m = document.querySelector('[data-testid=highlights] mark'); "
                      "return m && m.textContent")
    check("the first match is highlighted", first == "needle0", first)

    # From here on the page records each painted frame and each run's end
    # with the engine's own time, to judge afterwards what the page did
    # while a run was going on.
    j.js("""window.__tbFrames = []; window.__tbRuns = [];
(function tick(t) { window.__tbFrames.push(t); requestAnimationFrame(tick); })(performance.now());
new PerformanceObserver((list) => list.getEntries().forEach((e) => {
  if (e.name === 'tb:in-page-match') window.__tbRuns.push({end: e.startTime, ms: e.detail.engineMs});
})).observe({type: 'mark'});""")
    # A flag changes the run, not the text: nothing else is laid out meanwhile.
    click_text(j, ".flag-chip", "m")
    j.wait_js("the run's progress bar to fade in", "const p = document.querySelector(arguments[0]); "
              "return p && getComputedStyle(p).opacity === '1'", PROGRESS, timeout=60)
    check("the badge shows the loading text while the run is pending",
          j.js(f"return document.querySelector('{BADGE}').textContent") == "… Matches")
    shown = badge_settled(j, "the run with the new flag", 300)
    run = j.js("return window.__tbRuns[0]")
    frames = j.js("return window.__tbFrames.filter((t) => t >= arguments[0] && t <= arguments[1])",
                  run["end"] - run["ms"], run["end"])
    gaps = [b - a for a, b in zip(frames, frames[1:])]
    check("the count shows again after the run", shown == f"{count} Matches", shown)
    # Generous bounds: the machine may be loaded; the benchmark holds the real
    # goal. A page held by the run would show one gap as long as the run;
    # on a loaded machine frames come late but keep coming all through it.
    check("the window kept painting while the worker ran",
          len(frames) >= 5 and max(gaps, default=run["ms"]) < max(1000, run["ms"] / 4),
          [run, len(frames), max(gaps, default=None)])

    # Starting a run and replacing it at once: the newer one answers well
    # before the older could have finished, since it ended the older.
    slow_ms = run["ms"]
    click_text(j, ".flag-chip", "m")
    j.wait_js("the slow run to start", f"return !!document.querySelector('{PROGRESS}')", timeout=60)
    started = j.js("return performance.now()")
    click_text(j, ".flag-chip", "i")
    shown = badge_settled(j, "the fast run's count", 300)
    answered = j.js("return performance.now()")
    check("a newer run ends the running one and shows its own count", shown == f"{count} Matches", shown)
    check("the newer run did not wait for the older one", answered - started < slow_ms, [answered - started, slow_ms])



def focus_test_text(j):
    """Clicks the test text field and waits until it has the focus."""
    j.click_field(TEST_TEXT, "the test text")


def open_test_text(j, pattern):
    """Opens the Test panel, commits `pattern` and leaves the focus in the
    test text field, ready for a paste."""
    j.open_panel("Test")
    j.wait_js("the test panel", f"return !!document.querySelector('{TEST_TEXT}')")
    j.commit_pattern(pattern)
    focus_test_text(j)


FRAMES = """window.__tbFrames = [];
(function tick(t) { window.__tbFrames.push(t); requestAnimationFrame(tick); })(performance.now());"""


def field_tail(j, n):
    return j.js("return document.querySelector(arguments[0]).value.slice(-arguments[1])", TEST_TEXT, n)


def journey_bigfield(j):
    """A 16 MiB text pasted with a real Ctrl+V: the window keeps painting
    while it arrives and is matched, the count appears, keys typed at the end
    land at the end of the whole text, and Select All reaches the whole text
    (copy takes all of it, Delete empties it), not only the lines the field
    draws. Then patterns nested 1,000 levels deep: the window keeps
    answering."""
    size = 16 * 1024 * 1024
    rows, n, total = [], 0, 0
    while total < size:
        row = f"row {n} holds id{n} among the filler\n" if n % 50 == 0 else "filler words that wrap in the narrow box\n"
        rows.append(row)
        total += len(row)
        n += 1
    text = "".join(rows)
    count = len(re.findall(r"id\d+", text))

    open_test_text(j, "id\\d+")
    j.js(FRAMES)
    j.x.paste(text)
    shown = badge_settled(j, "the count of the pasted text", 300)
    check("the count of a pasted 16 MiB text appears", shown == f"{count} Matches", [shown, count])
    # On a loaded machine the paste and the run can pass in one held stretch
    # with no frame inside it: the frames that count include the first one
    # after it.
    frames = j.wait_js("the window to paint after the paste", "const f = window.__tbFrames; return f.length >= 2 && f",
                       timeout=60)
    gaps = [b - a for a, b in zip(frames, frames[1:])]
    # Generous bound: WebKit hands the page a 16 MiB paste in one piece,
    # seconds on a loaded machine, and frames are few around it. The bound
    # tells this from the minutes a text area laying out the whole text
    # held the window; bench/ui holds the real goal.
    check("the window kept painting while the text arrived and was matched",
          len(frames) >= 2 and max(gaps, default=0) < 30000, [len(frames), max(gaps, default=None)])
    held = j.js("return document.querySelector(arguments[0]).value.length", TEST_TEXT)
    check("the field holds only the lines around its view", 0 < held < 1024 * 1024, held)
    check("after the paste the field shows the end of the text, where the caret is",
          field_tail(j, len(rows[-1])) == rows[-1], field_tail(j, 60))

    # Typed at the end with real keys: a new match at the end of the whole text.
    j.x.key("ctrl+End")
    j.x.type(f"id{n}")
    shown = wait_for("the count with the typed match", lambda: (lambda b: b == f"{count + 1} Matches" and b)(
        j.js(f"return document.querySelector('{BADGE}').textContent")), 120, 0.1)
    check("keys typed at the end reach the whole text", shown == f"{count + 1} Matches", shown)
    check("the field shows the typed text at the end", field_tail(j, len(rows[-1]) + 8) == rows[-1] + f"id{n}",
          field_tail(j, 60))
    j.x.key("ctrl+z")
    j.wait_js("the typing undone", f"return document.querySelector('{BADGE}').textContent === arguments[0]",
              f"{count} Matches", timeout=120)
    check("Ctrl+Z takes the typed run back", field_tail(j, len(rows[-1])) == rows[-1], field_tail(j, 60))

    # Select All, then copy: the clipboard gets the whole text.
    j.x.key("ctrl+a", "ctrl+c")
    copied = wait_for("the copied text", lambda: (lambda out: len(out) == len(text) and out)(
        j.x.run("xclip", "-o", "-selection", "clipboard", timeout=120, check=False)), 120, 0.5)
    check("Ctrl+A then Ctrl+C copies the whole text", copied == text, len(copied or ""))

    j.x.key("ctrl+a", "Delete")
    j.wait_js("the field to empty", "return document.querySelector(arguments[0]).value === ''", TEST_TEXT, timeout=120)
    shown = badge_settled(j, "the count of the emptied text", 120)
    check("Ctrl+A then Delete empties the whole text", shown == "0 Matches", shown)
    empty = j.js("return !!document.querySelector('.test-output-empty')")
    check("the highlights show their placeholder", empty, empty)

    # Patterns nested as deep as the parser takes, each replacing the last:
    # drawing them overflowed the page's stack (850, 900, then 950 levels
    # did it), after which nothing on the page updated. The canvas draws as
    # deep as it safely can and shows a note for deeper ones; the rest keeps
    # answering.
    blocks = "document.querySelectorAll('[data-railroad-canvas] [data-node-id]').length"
    for depth in (400, 850, 900, 950, 1000):
        j.click_and_type(PATTERN_FIELD, "(" * depth + "a" + ")" * depth, paste=True)
        j.x.key("Return")
        j.wait_js(f"the {depth}-level pattern to be taken",
                  "return document.activeElement !== document.querySelector(arguments[0])", PATTERN_FIELD, timeout=60)
        if depth == 400:
            drawn = j.wait_js(f"the {depth}-level pattern drawn", f"const n = {blocks}; return n > 400 && n", timeout=60)
            check("a pattern nested 400 levels deep is drawn", drawn == 401, drawn)
            continue
        note = j.wait_js(f"the note for {depth} levels",
                         "const m = document.querySelector('[data-canvas-too-deep]'); return m && m.textContent", timeout=60)
        check(f"the canvas shows a note in place of {depth} nested levels", f"{depth} levels" in note, note)
    one_match = f"return document.querySelector('{BADGE}').textContent === '1 Match'"
    focus_test_text(j)
    j.x.type("xa")
    j.wait_js("the match of the deepest pattern", one_match, timeout=60)
    check("the test panel still matches the deepest pattern", True)
    j.commit_pattern("x(a)")
    drawn = j.wait_js("the next pattern drawn", f"const n = {blocks}; return n > 0 && n", timeout=60)
    check("a later pattern is taken and drawn", drawn == 3 and j.pattern() == "x(a)", [drawn, j.pattern()])
    # The test text stays with the edited pattern.
    j.wait_js("the match of the later pattern", one_match, timeout=60)
    check("and its match in the kept test text is shown", True)


def choose_folder_through_dialog(j, path):
    """Waits for the program's folder dialog and chooses `path` the way a
    person does with the keyboard: Ctrl+L opens the location field, the full
    path goes in, and the dialog's own select button (Alt+O) takes it. Enter
    in the location field is not used: on a typed folder it may open the
    folder instead of choosing it."""
    dialog = focused_dialog(j, "the folder dialog")
    title = j.x.run("xdotool", "getwindowname", str(dialog)).strip()
    j.x.key("ctrl+l")
    j.x.type(path)
    j.x.key("alt+o")
    wait_for("the folder dialog to close", lambda: dialog not in dialogs(j), 30, 0.2)
    j.window.focus()
    return title


def grep_fixture(home, outside):
    """A folder to search under the home folder: files in nested folders, a
    link to a file elsewhere in the home folder (searched) and a link to a
    file outside it (not searched). Returns the folder."""
    folder = os.path.join(home, "project")
    files = {
        "notes.txt": "alpha\nneedle 12\nbeta needle 7 and needle 8\n",
        "src/main.c": "int x;\r\n// needle 345\r\n",
        "src/deep/empty.txt": "",
        "other.md": "no match here\n",
    }
    for rel, text in files.items():
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", newline="") as f:
            f.write(text)
    elsewhere = os.path.join(home, "elsewhere.txt")
    with open(elsewhere, "w") as f:
        f.write("needle 66 in the home folder\n")
    os.symlink(elsewhere, os.path.join(folder, "inside-link.txt"))
    os.makedirs(outside, exist_ok=True)
    secret = os.path.join(outside, "secret.txt")
    with open(secret, "w") as f:
        f.write("needle 999 outside the home folder\n")
    os.symlink(secret, os.path.join(folder, "outside-link.txt"))
    return folder


def expected_hits(folder, home, pattern):
    """What a search should list, read from the disk: every line of every
    file below `folder` that `pattern` matches, where a file reached by a
    link counts only when it lies in the home folder."""
    home = os.path.realpath(home)
    out = set()
    for dirpath, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(dirpath, name)
            real = os.path.realpath(path)
            if not (real + "/").startswith(home + "/"):
                continue
            with open(path, newline="") as f:
                lines = f.read().split("\n")
            if lines and lines[-1] == "":
                lines.pop()
            for number, line in enumerate(lines, 1):
                line = line[:-1] if line.endswith("\r") else line
                if re.search(pattern, line):
                    out.add((os.path.relpath(path, folder), number, line))
    return out


def journey_grep(j):
    """The file search panel over a folder of the home folder: the folder
    chosen in the real folder dialog, a pattern, the search, and hits that
    are what the files on disk hold; a file outside the home folder reached
    by a link is not searched."""
    home = j.env.vars["HOME"]
    folder = grep_fixture(home, os.path.join(j.root, "outside"))
    pattern = "needle \\d+"
    j.commit_pattern(pattern)
    j.open_panel("Search Files")
    j.wait_js("the file search panel", "return !!document.querySelector('.grep-panel .grep-folder')")
    j.window.click(".grep-search")
    notice = j.wait_js("the notice", "return document.querySelector('.grep-notice')?.textContent")
    check("a search without a folder says so", notice == "No folder selected", notice)

    j.window.click(".grep-folder")
    title = choose_folder_through_dialog(j, folder)
    check("the folder dialog is titled for the search", title == "Select folder to search", title)
    chosen = j.wait_js("the chosen folder on the button",
                       "const b = document.querySelector('.grep-folder'); return b.title || null")
    check("the dialog hands the chosen folder back", chosen.rstrip("/") == folder, chosen)
    name = j.js("return document.querySelector('.grep-folder-name').textContent")
    check("the folder button names the folder", name == "project", name)
    query = j.js("return document.querySelector('[data-testid=grep-query]').textContent")
    check("the panel shows what it searches for", query.startswith("/needle \\d+/"), query)

    j.window.click(".grep-search")
    count = j.wait_js("the hits", "return document.querySelector('.grep-count')?.textContent", timeout=30)
    hits = j.js("""return [...document.querySelectorAll('.grep-hit')].map(h => [
      h.querySelector('.grep-hit-place').textContent, h.querySelector('.grep-hit-content').textContent]);""")
    shown = set()
    for place, content in hits:
        rel, _, number = place.rpartition(":")
        shown.add((rel, int(number), content))
    want = expected_hits(folder, home, r"needle \d+")
    check("the hits are the matching lines on disk (file, line, content)", shown == want,
          {"shown": sorted(shown), "on disk": sorted(want)})
    check("the count line counts them", count == f"{len(want)} matches found", count)
    check("the linked file in the home folder is searched", any(r == "inside-link.txt" for r, _, _ in shown), shown)
    check("the linked file outside the home folder is not searched",
          not any("999" in c or r == "outside-link.txt" for r, _, c in shown), shown)

    # A folder reached through a link (as a home folder under /var/home is
    # reached from /home): hits are listed below it all the same.
    linked = os.path.join(home, "project-link")
    os.symlink(folder, linked)
    j.window.click(".grep-folder")
    choose_folder_through_dialog(j, linked)
    j.wait_js("the linked folder on the button",
              "const b = document.querySelector('.grep-folder'); return b.title.replace(/\\/+$/, '') === arguments[0]", linked)
    j.commit_pattern("needle (12|345)")
    j.window.click(".grep-search")
    j.wait_js("the two hits", "return document.querySelector('.grep-count')?.textContent === '2 matches found'", timeout=30)
    places = j.js("return [...document.querySelectorAll('.grep-hit-place')].map(p => p.textContent)")
    check("hits below a linked folder are listed relative to it", sorted(places) == ["notes.txt:2", "src/main.c:2"], places)

    # An error of several lines keeps its caret line under the pattern.
    j.commit_pattern("[\\w-.]+")
    j.window.click(".grep-search")
    lines = j.wait_js("the engine's error", "const n = document.querySelector('.grep-notice-error');"
                      "return n && n.innerText.split('\\n')", timeout=30)
    caret = next((l for l in lines if l.strip().startswith("^")), None)
    check("a search error of several lines is shown with its line breaks, the caret line on its own",
          len(lines) >= 3 and caret is not None, lines)


IN_VIEW = """
const el = arguments[0];
if (!el) return false;
let box = el.parentElement;
while (box && !['auto', 'scroll'].includes(getComputedStyle(box).overflowY)) box = box.parentElement;
const r = el.getBoundingClientRect(), v = (box || document.documentElement).getBoundingClientRect();
return r.height > 0 && r.top >= v.top - 1 && r.bottom <= v.bottom + 1;"""


def screen_rect(j, css):
    left, top, width, height = j.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                                    "return [r.left, r.top, r.width, r.height]", css)
    x, y = j.window.to_screen(left, top)
    return x, y, width, height


def repainted_outside_panel(j, keys, count):
    """Types `keys` into the focused field and returns the rectangles the
    window repainted outside the side panel, from the keystrokes until the
    badge shows `count` and its new text has reached the screen."""
    panel = screen_rect(j, ".panel-frame")
    badge = screen_rect(j, BADGE)
    damage = Damage(j.env.vars["DISPLAY"])

    def badge_drawn():
        drawn = damage.rectangles()
        bx, by, bw, bh = badge
        return drawn if any(x < bx + bw and bx < x + w and y < by + bh and by < y + h for x, y, w, h in drawn) else None

    try:
        j.x.key(*keys)
        j.wait_js(f"the count of {count}", "return document.querySelector(arguments[0]).textContent.replace(/\\D/g, '') === arguments[1]",
                  BADGE, count, timeout=60)
        drawn = wait_for("the new count on the screen", badge_drawn, 30)
    finally:
        damage.close()
    px, py, pw, ph = panel
    return [r for r in drawn if r[0] < px - 1 or r[1] < py - 1 or r[0] + r[2] > px + pw + 1 or r[1] + r[3] > py + ph + 1]


def journey_matches(j):
    """Ten thousand matches: the page holds only the cards and highlight
    marks on screen, and the keyboard still reaches the last match, in the
    list and in the highlighted text. Every seventh word is long enough to
    wrap in its card, so the cards are not all of one height."""
    words = [f"w{n:05d}" + ("x" * (30 + n % 170) if n % 7 == 0 else "") for n in range(1, 10001)]
    text = "\n".join(" ".join(words[i:i + 10]) for i in range(0, len(words), 10))
    open_test_text(j, "\\w+")
    j.x.paste(text)
    # The field may hold only the lines around the caret, which the paste leaves at the end.
    j.wait_js("the pasted text", "const v = document.querySelector(arguments[0]).value; "
              "return v.length > 0 && arguments[1].endsWith(v.slice(-200))", TEST_TEXT, text[-4096:])
    badge = j.wait_js("the count of 10,000", "const b = document.querySelector('.count-badge').textContent; "
                      "return b.replace(/\\D/g, '') === '10000' && b", timeout=60)
    check("the badge counts all 10,000 matches", bool(badge), badge)
    counts = "return [document.querySelectorAll('.match-card').length, document.querySelectorAll('[data-testid=highlights] mark').length]"
    cards, marks = j.js(counts)
    check("far fewer than 10,000 match cards are in the page", 0 < cards <= 300, cards)
    check("far fewer than 10,000 highlight marks are in the page", 0 < marks <= 2000, marks)
    setsize = j.js("return document.querySelector('.match-card').getAttribute('aria-setsize')")
    check("each card tells assistive technology the list holds 10,000", setsize == "10000", setsize)

    # A keystroke that changes the count repaints the side panel, not the
    # window: a new count in the badge once made the whole window lay out and
    # paint. The last word goes (the page lists 10,000 at most; the first
    # keystrokes after the paste may still draw the field anew) and its first
    # letter brings the count back.
    repainted_outside_panel(j, ("BackSpace",) * len(words[-1]), "9999")
    outside = repainted_outside_panel(j, (words[-1][0],), "10000")
    check("a keystroke that changes the match count repaints only the side panel", outside == [], outside)
    j.x.type(words[-1][1:])
    j.wait_js("the last word typed again", "return document.querySelector(arguments[0]).value.endsWith(arguments[1])",
              TEST_TEXT, " " + words[-1])

    # End in the match list, as a person reading it would press.
    j.window.click(".match-card .match-value", 1)
    j.x.key("End")
    last = j.wait_js("Match 10000 on screen", """
const card = [...document.querySelectorAll('.match-card')].find(c => /^Match 10\\D?000$/.test(c.querySelector('.match-number').textContent));
if (!card || !(function () {""" + IN_VIEW + """}).call(null, card)) return null;
return [card.querySelector('.match-number').textContent, card.querySelector('.match-value').textContent,
        card.querySelector('.match-position').textContent];""", timeout=30)
    check("End in the list shows the last match with its text", last[1] == words[-1], last)
    check("the last card gives the last word's position", last[2] == f"{len(text) - len(words[-1])}–{len(text)}", last)
    cards, marks = j.js(counts)
    check("scrolled to the end, the page still holds only a window of cards", 0 < cards <= 300, cards)

    # End in the highlighted text brings its last mark into view.
    j.window.click("[data-testid=highlights] mark", 0)
    j.x.key("End")
    mark = j.wait_js("the last highlight on screen", """
const m = document.querySelector('[data-testid=highlights] mark[data-match-index="9999"]');
return m && (function () {""" + IN_VIEW + """}).call(null, m) && m.textContent;""", timeout=30)
    check("the highlights reach the last match", mark == words[-1], mark)

    # Windows line ends: a paste reads CR LF as LF whichever road it takes,
    # the text area's (short) or the field's own (too long for the element),
    # so the same lines match the same. Each count differs from the one
    # before it, so a settled badge is the pasted text's.
    j.commit_pattern("\\r|\\w+")
    focus_test_text(j)
    shown = badge_settled(j, "the count with the new pattern", 60)
    for what, text, words_in in (("a short paste", "ab\r\ncd\r\n", 2), ("a long paste", "word\r\n" * 8000, 8000)):
        j.x.key("ctrl+a")
        j.x.paste(text)
        shown = j.wait_js(f"the count after {what}", f"const b = document.querySelector('{BADGE}'); "
                          "return b && !b.textContent.startsWith('…') && b.textContent !== arguments[0] && b.textContent",
                          shown, timeout=120)
        check(f"{what} of CR LF lines is matched without its CRs", shown.replace(",", "") == f"{words_in} Matches", shown)

    # A pattern that backtracks for ever on a short text: the window goes on taking keys, and the next pattern's
    # answer comes.
    j.commit_pattern("(.*)(.*)(.*)(.*)(.*)=")
    focus_test_text(j)
    j.x.key("ctrl+a")
    j.x.paste("a" * 400)
    j.x.type("b")
    typed = j.wait_js("the key typed after the paste", "return document.querySelector(arguments[0]).value.endsWith('ab')",
                      TEST_TEXT, timeout=30)
    check("a pattern that never ends its run leaves the window taking keys", typed, typed)
    j.commit_pattern("b$")
    shown = badge_settled(j, "the count of the next pattern", 30)
    check("the next pattern's answer comes", shown == "1 Match", shown)


NOTICE = ".test-text-notice"


def mirrored(j):
    """The test text in settings.json, or the reason it cannot be read."""
    path = os.path.join(j.env.vars["XDG_DATA_HOME"], "tavelbrook", "settings.json")
    try:
        with open(path) as f:
            return json.load(f).get("tb-test-text", "<absent>")
    except (OSError, ValueError) as e:
        return f"<{e}>"


def type_then(j, text, key):
    """Types `text` at the end of the test text and presses `key` in the same
    xdotool call, so no pause lets the idle write go first."""
    focus_test_text(j)
    j.js("const el = document.querySelector(arguments[0]); el.setSelectionRange(el.value.length, el.value.length)",
         TEST_TEXT)
    keys = ["space" if c == " " else c for c in text]
    j.x.xdo("key", "--delay", "20", *keys, key)


def journey_mirror(j):
    """The test text reaches settings.json once typing settles, a text too
    large for page storage is announced, and text typed right before Ctrl+W
    or Ctrl+Q is in the file after the program has ended."""
    j.open_panel("Test")
    j.wait_js("the test panel", f"return !!document.querySelector('{TEST_TEXT}')")

    j.click_and_type(TEST_TEXT, "kept after a pause")
    got = wait_for("settings.json to take the text", lambda: mirrored(j) == "kept after a pause" or None, 20, 0.1)
    check("the typed text reaches settings.json once typing settles", got, mirrored(j))

    # Larger than the page's storage (about 5 million characters here): there now, gone after a restart, and
    # the panel says so; the mirror keeps no older sample to bring back.
    j.js("""const el = document.querySelector(arguments[0]);
Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(el, 'word '.repeat(1200000));
el.dispatchEvent(new Event('input', {bubbles: true}));""", TEST_TEXT)
    shown = j.wait_js("the notice", f"const n = document.querySelector('{NOTICE}'); return n && n.textContent", timeout=180)
    check("a text page storage cannot hold is announced beside the test text", "restart" in shown, shown)
    wait_for("the mirror to drop the older sample", lambda: mirrored(j) is None, 20, 0.1)
    check("settings.json holds no older sample in place of the large one", mirrored(j) is None, mirrored(j))

    j.click_and_type(TEST_TEXT, "small")
    j.wait_js("the notice to go", f"return !document.querySelector('{NOTICE}')", timeout=20)

    # A library that no longer fits beside a large sample text is announced in its panel until it fits again.
    j.commit_pattern("toolarge")
    j.js("""const el = document.querySelector(arguments[0]);
Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(el, 'word '.repeat(600000));
el.dispatchEvent(new Event('input', {bubbles: true}));""", TEST_TEXT)
    j.wait_js("page storage to take the sample", "return (localStorage.getItem('tb-test-text') || '').length > 3000000",
              timeout=60)
    j.open_panel("Library")
    j.window.click(".lib-save")
    shown = j.wait_js("the library notice", "const n = document.querySelector('.library-not-kept'); "
                      "return n && n.textContent", timeout=60)
    check("a library page storage cannot hold is announced in its panel", "restart" in shown, shown)
    card = j.js("return [...document.querySelectorAll('.lib-card .lib-card-pattern')]"
                ".findIndex(e => e.textContent.includes('toolarge'))")
    j.window.click(".lib-card .lib-danger", card)
    j.wait_js("the library notice to go", "return !document.querySelector('.library-not-kept')", timeout=20)
    j.open_panel("Test")
    j.click_and_type(TEST_TEXT, "small")

    # Typing and closing in one go: the idle write has no time to run first.
    type_then(j, " then closed", "ctrl+w")
    wait_for("the window to close", lambda: not j.x.windows_named("TavelBrook"), 30, 0.1)
    got = wait_for("settings.json after closing", lambda: mirrored(j) == "small then closed" or None, 10, 0.1)
    check("text typed right before Ctrl+W is in settings.json after the program ended", got, mirrored(j))

    # Quitting saves the same way as closing the window.
    j.session.close()
    j.session = None
    j.start()
    if not j.js(f"return !!document.querySelector('{TEST_TEXT}')"):
        j.open_panel("Test")
    j.wait_js("the test text back", f"return document.querySelector('{TEST_TEXT}')?.value === 'small then closed'")
    type_then(j, " then quit", "ctrl+q")
    wait_for("the program to end", lambda: not j.x.windows_named("TavelBrook"), 30, 0.1)
    got = wait_for("settings.json after quitting", lambda: mirrored(j) == "small then closed then quit" or None, 10, 0.1)
    check("text typed right before Ctrl+Q is in settings.json after the program ended", got, mirrored(j))

    # A pattern typed and not yet committed, the field still focused, is kept when the program quits.
    j.session.close()
    j.session = None
    j.start()
    j.click_field(PATTERN_FIELD)
    j.x.key("ctrl+a", "BackSpace")
    j.x.xdo("key", "--delay", "20", "d", "r", "a", "f", "t", "parenleft", "x", "parenright", "ctrl+q")
    wait_for("the program to end", lambda: not j.x.windows_named("TavelBrook"), 30, 0.1)
    j.session.close()
    j.session = None
    j.start()
    field = f"document.querySelector('{PATTERN_FIELD}')"
    shown = lambda: j.js(f"return {field} ? {field}.value : null")  # noqa: E731
    wait_for("the pattern back", lambda: shown() == "draft(x)" or None, 20, 0.1)
    check("a pattern typed right before Ctrl+Q, never committed, is there after a restart", True, shown())

    # A damaged settings.json is set aside at start-up; what page storage holds is written into the new one, so a
    # later loss of page storage loses nothing.
    j.session.close()
    j.session = None
    path = os.path.join(j.env.vars["XDG_DATA_HOME"], "tavelbrook", "settings.json")
    with open(path) as f:
        whole = f.read()
    with open(path, "w") as f:
        f.write(whole[: len(whole) // 2])
    j.start()

    def library_mirrored():
        try:
            with open(path) as f:
                return "tb-library" in json.load(f) or None
        except (OSError, ValueError):
            return None
    got = wait_for("the library back in settings.json", library_mirrored, 30, 0.2)
    check("a damaged settings.json is filled again from page storage", got, sorted(json.load(open(path))))

    # The page's process killed under the window: the page is loaded again, and Ctrl+Q still quits.
    program = j.session._programs()[0]
    first = wait_for("the page's process", lambda: page_process(program), 30, 0.1)
    os.kill(first, signal.SIGKILL)
    again = wait_for("a new page process", lambda: (page_process(program) or first) != first or None, 30, 0.1)
    check("the page is loaded again after its process was killed", again, first)
    j.x.xdo("windowfocus", str(j.window.id), check=False)
    j.x.key("ctrl+q")
    wait_for("the program to end", lambda: not j.x.windows_named("TavelBrook"), 30, 0.1)
    check("Ctrl+Q quits after the page's process was killed", True)


def page_process(program):
    """The web process under the program, or None."""
    pending = child_processes(program)
    while pending:
        pid = pending.pop()
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"WebKitWebProcess" in f.read():
                    return pid
        except OSError:
            pass
        pending += child_processes(pid)
    return None


JOURNEYS = {"bigtext": journey_bigtext, "bigfield": journey_bigfield, "grep": journey_grep, "matches": journey_matches, "code": journey_code, "imports": journey_imports, "library": journey_library, "inspect": journey_inspect, "replace": journey_replace, "canvas": journey_canvas, "settings": journey_settings, "mirror": journey_mirror}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--journey", required=True, choices=sorted(JOURNEYS))
    a = ap.parse_args()
    missing = available()
    if missing or not shutil.which("WebKitWebDriver"):
        print(f"SKIP: {missing or 'WebKitWebDriver'} is not installed")
        return SKIP
    j = Journey(a.binary, False)
    # A home of its own: the native writer only writes under the home folder,
    # and the journey's files are thrown away with it.
    home = os.path.join(j.root, "home")
    os.makedirs(home)
    j.env.vars["HOME"] = home

    j.locales = language_locales(j) if a.journey == "settings" else set()

    def body():
        j.start()
        JOURNEYS[a.journey](j)
    return j.run(a.journey, body)


if __name__ == "__main__":
    sys.exit(main())
