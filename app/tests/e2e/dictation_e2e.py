"""End-to-end journey of dictation in the real window.

The AI panel's microphone is pressed with real X pointer clicks (xdotool);
WebKit's mock microphone (offered to the page only under the test hooks)
records a tone; the page's recorder sends a 16 kHz WAV to `transcribe_audio`,
and whisper.cpp answers with the tiny test model. WebDriver only reads the
page. Two runs:

- the program installed with the tiny model among its resources: the model's
  fixed words reach the AI draft;
- the program of the build tree, with no model: the exact failure text does.

usage: dictation_e2e.py --binary PATH --model-tool PATH
"""
import argparse
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import FAILURES, SKIP, Env, check, command  # noqa: E402
from webdriver import WebDriverError  # noqa: E402
import xinput  # noqa: E402

MODEL = os.path.join("resources", "whisper", "ggml-tiny-q5_1.bin")
NO_MODEL = "[Error: Whisper model could not be loaded \u2014 check app install integrity]"

# The mic button's centre in the page, and the page's size.
BUTTON = """
const b = document.querySelector('.ai-mic');
if (!b) return null;
const r = b.getBoundingClientRect();
return {x: r.left + r.width / 2, y: r.top + r.height / 2, w: window.innerWidth, h: window.innerHeight};
"""


def wait_for(what, probe, timeout):
    return xinput.wait_for(what, probe, timeout, 0.2, error=WebDriverError)


def geometry(win):
    out = subprocess.run(["xdotool", "getwindowgeometry", win], capture_output=True, text=True).stdout
    if "Geometry:" not in out:
        return 0, 0
    return tuple(int(v) for v in out.split("Geometry:")[1].split()[0].split("x"))


def window_id():
    """The program's main window: the largest visible one of its name (a
    tooltip over the button is a window of its own)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "TavelBrook"],
                           capture_output=True, text=True).stdout.split()
    sized = [(geometry(w), w) for w in found]
    sized = [(w * h, win) for (w, h), win in sized if w * h > 0]
    return max(sized)[1] if sized else None


def click_mic(s):
    at = wait_for("the microphone button", lambda: s.execute(BUTTON), 30)
    win = wait_for("the program's window", window_id, 30)
    width, height = geometry(win)
    # The page fills the window below the header bar, inside the same
    # border (GTK's client-side frame) on the left, right and bottom.
    border = (width - at["w"]) // 2
    x = border + int(at["x"])
    y = height - border - at["h"] + int(at["y"])
    subprocess.run(["xdotool", "mousemove", "--window", win, str(x), str(y), "click", "1"], check=True, timeout=30)


def mic_state(s):
    return s.execute("const b = document.querySelector('.ai-mic');"
                     "return b ? [b.className, b.disabled, b.getAttribute('aria-label')] : null")


def draft(s):
    return s.execute("const d = document.querySelector('.ai-draft'); return d ? d.value : null")


def open_ai_panel(s):
    has_mic = lambda: s.execute("return !!document.querySelector('.ai-mic')")  # noqa: E731
    wait_for("the shell", lambda: s.execute("return !!document.querySelector('.regex-textarea')"), 60)
    # The menu item toggles the panel; the shell may still be settling its
    # first layout, so look again before each toggle.
    for _ in range(3):
        if has_mic():
            return
        command(s, "test_hook_activate_menu", {"id": "panel_ai"})
        try:
            wait_for("the AI panel", has_mic, 10)
            return
        except WebDriverError:
            pass
    wait_for("the AI panel", has_mic, 1)


def dictate(s):
    """Opens the AI panel, records about two seconds and returns the draft."""
    open_ai_panel(s)
    click_mic(s)
    wait_for("recording to start", lambda: "ai-mic-on" in mic_state(s)[0], 30)
    # The recording's length is the content: whisper.cpp hears nothing in
    # less than a second.
    time.sleep(2.0)
    click_mic(s)
    wait_for("recording to stop", lambda: "ai-mic-on" not in mic_state(s)[0], 30)
    # Transcribing, then the draft is written and the button comes back.
    return wait_for("the transcript or a failure in the draft",
                    lambda: (lambda d, m: d if d and not m[1] else None)(draft(s), mic_state(s)), 240)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--model-tool", required=True)
    a = ap.parse_args()
    if not os.environ.get("DISPLAY"):
        print("SKIP: no X display; run under scripts/with-test-services.sh")
        return SKIP
    for tool in ("WebKitWebDriver", "xdotool"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return SKIP
    # whisper.cpp starts one thread per processor the program may use, and
    # they meet at a spinning barrier after every step: on a machine busy
    # with other tests that is far slower than two.
    cpus = sorted(os.sched_getaffinity(0))
    os.sched_setaffinity(0, cpus[:2])

    env = Env()
    try:
        # An installed program: its executable with Resources beside its folder.
        installed = os.path.join(env.root, "install")
        os.makedirs(os.path.join(installed, "bin"))
        binary = os.path.join(installed, "bin", "tavelbrook")
        shutil.copy2(a.binary, binary)
        model = os.path.join(installed, "Resources", MODEL)
        os.makedirs(os.path.dirname(model))
        subprocess.run([a.model_tool, model, "words"], check=True, timeout=60)

        s = env.session(binary)
        try:
            got = dictate(s)
            check("the recording is transcribed by whisper.cpp into the AI draft", got == "Hello world", got)
        finally:
            s.close()

        build_model = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(a.binary))), "Resources", MODEL)
        if os.path.exists(build_model):
            print(f"note: {build_model} exists; the missing-model run is left out")
        else:
            s = env.session(a.binary)
            try:
                got = dictate(s)
                check("without a model the draft shows the load failure", got == NO_MODEL, got)
            finally:
                s.close()
    finally:
        env.cleanup()
    print(f"{len(FAILURES)} failure(s)" if FAILURES else "all passed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
