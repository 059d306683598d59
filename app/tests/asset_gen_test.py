"""The asset generator on a small built-interface fixture: every file lands in
the table under its absolute path with its type, the hash sources of script
files and of the page's inline scripts are right, and a script with a src
attribute is not taken for an inline one.

usage: asset_gen_test.py GENERATOR
"""
import base64
import hashlib
import os
import subprocess
import sys
import tempfile

INLINE = "document.documentElement.dataset.theme = localStorage.getItem('tb-theme') || 'light';"
MODULE = "console.log('main');\n"
HTML = f"""<!doctype html><html><head>
<script>{INLINE}</script>
<script type="module" crossorigin src="/assets/index-abc123.js"></script>
</head><body><div id="root"></div></body></html>"""


def source(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def main():
    gen = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as d:
        dist = os.path.join(d, "dist")
        os.makedirs(os.path.join(dist, "assets"))
        files = {"index.html": HTML, "assets/index-abc123.js": MODULE, "assets/index-x.css": "body{}",
                 "themes/nord.json": "{}"}
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(dist, rel)), exist_ok=True)
            with open(os.path.join(dist, rel), "w") as f:
                f.write(text)
        out = os.path.join(d, "table.cpp")
        subprocess.run([gen, dist, out], check=True)
        table = open(out).read()
        checks = [
            ("entry page path and type", '{"/index.html", "text/html"'),
            ("script path and type", '{"/assets/index-abc123.js", "text/javascript"'),
            ("stylesheet", '"/assets/index-x.css", "text/css"'),
            ("nested folder", '"/themes/nord.json", "application/json"'),
            ("inline script hash", source(INLINE)),
            ("script file hash", source(MODULE)),
            ("one script file", "kScriptFileHashCount = 1;"),
        ]
        for name, needle in checks:
            ok = needle in table
            print(("ok   " if ok else "FAIL ") + name)
            if not ok:
                failures.append(name)
        # Exactly one inline script: the one with a src is not counted.
        html_row = next(line for line in table.splitlines() if '"/index.html"' in line)
        ok = html_row.rstrip().endswith(", 1},")
        print(("ok   " if ok else "FAIL ") + "the page has exactly one inline script: " + html_row.strip())
        if not ok:
            failures.append("inline count")
        bad = subprocess.run([gen, os.path.join(d, "nowhere"), out], capture_output=True)
        ok = bad.returncode != 0
        print(("ok   " if ok else "FAIL ") + "a folder without index.html fails the build")
        if not ok:
            failures.append("missing index")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
