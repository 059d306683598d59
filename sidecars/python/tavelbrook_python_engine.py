"""Engine script of the Python flavour.

Speaks the engine line protocol on standard input and output: one JSON
request per line, one JSON reply per line, flushed. Matching is Python's own
`re` module; offsets are UTF-8 byte offsets, like the in-process engines.

Flags: i (IGNORECASE), m (MULTILINE), s (DOTALL), x (VERBOSE), a (ASCII);
other letters (g, u, ...) are accepted and ignored, since every search here
is global and Unicode-aware. Replacement templates are Python's: \\1,
\\g<1>, \\g<name>, and the usual escapes.
"""

import json
import re
import sys

FLAG_BITS = {
    "i": re.IGNORECASE,
    "m": re.MULTILINE,
    "s": re.DOTALL,
    "x": re.VERBOSE,
    "a": re.ASCII,
}


# The limits of the desktop program's own search loops: a search that would
# go past them stops at once with the message the desktop program turns into
# the same typed error.
RESULT_LIMIT = 10000
OUTPUT_LIMIT_BYTES = 10000000
MATCH_LIMIT_MESSAGE = "SafetyLimitExceeded: Match 10000"
REPLACEMENT_LIMIT_MESSAGE = "SafetyLimitExceeded: Replacement 10000"
OUTPUT_LIMIT_MESSAGE = "OutputTooLarge: 10000000"


class BadRequest(Exception):
    pass


def past_limit(found, m, text):
    """Whether the loops would search again after the found-th match: they
    stop by themselves only after an empty match at the very end."""
    return found >= RESULT_LIMIT and not (m.start() == m.end() == len(text))


def utf8_len(text):
    # surrogatepass: a lone surrogate still occupies three bytes, so offsets
    # stay consistent with what was received.
    return len(text.encode("utf-8", "surrogatepass"))


class ByteOffsets:
    """Turns increasing character offsets into UTF-8 byte offsets in one pass."""

    def __init__(self, text):
        self.text = text
        self.char = 0
        self.byte = 0
        # In an ASCII text (CPython knows this without a scan) a character
        # is a byte: no slice to encode per match.
        if text.isascii():
            self.at = int

    def at(self, char_offset):
        if char_offset < self.char:
            self.char, self.byte = 0, 0
        self.byte += utf8_len(self.text[self.char:char_offset])
        self.char = char_offset
        return self.byte


def field(request, key, required=True):
    value = request.get(key)
    if value is None and not required:
        return None
    if not isinstance(value, str):
        raise BadRequest("bad request JSON: field '%s' must be a string" % key)
    return value


def compile_pattern(pattern, flags):
    bits = 0
    for letter in flags:
        bits |= FLAG_BITS.get(letter, 0)
    try:
        return re.compile(pattern, bits)
    except (re.error, OverflowError, RecursionError, ValueError) as err:
        raise BadRequest("compile: %s" % err)


def match_record(m, offsets, names):
    groups = {name: m.group(name) for name in names if m.group(name) is not None} if names else {}
    return {
        "match": m.group(0),
        "index": offsets.at(m.start()),
        "captures": list(m.groups()),
        "groups": groups,
    }


def run_test(request):
    regex = compile_pattern(field(request, "pattern"), field(request, "flags"))
    text = field(request, "text")
    offsets = ByteOffsets(text)
    names = list(regex.groupindex)
    matches = []
    for m in regex.finditer(text):
        matches.append(match_record(m, offsets, names))
        if past_limit(len(matches), m, text):
            raise BadRequest(MATCH_LIMIT_MESSAGE)
    return {"status": "ok", "matches": matches}


def run_replace(request):
    regex = compile_pattern(field(request, "pattern"), field(request, "flags"))
    text = field(request, "text")
    template = field(request, "replacement")
    try:
        # re.sub refuses a bad template even where nothing matches; on an
        # empty text it says so at no cost.
        regex.sub(template, "", count=1)
        # re.sub's own walk (finditer takes the same matches since Python
        # 3.7), one match at a time so that the limits can end it.
        offsets = ByteOffsets(text)
        pieces = []
        replacements = []
        pos = pos_byte = 0
        out_bytes = 0
        for m in regex.finditer(text):
            inserted = m.expand(template)
            pieces.append(text[pos:m.start()])
            pieces.append(inserted)
            start = offsets.at(m.start())
            out_bytes += start - pos_byte + utf8_len(inserted)
            if out_bytes > OUTPUT_LIMIT_BYTES:
                raise BadRequest(OUTPUT_LIMIT_MESSAGE)
            end = offsets.at(m.end())
            replacements.append([start, end, inserted])
            pos, pos_byte = m.end(), end
            if past_limit(len(replacements), m, text):
                raise BadRequest(REPLACEMENT_LIMIT_MESSAGE)
        pieces.append(text[pos:])
        if out_bytes + utf8_len(text) - pos_byte > OUTPUT_LIMIT_BYTES:
            raise BadRequest(OUTPUT_LIMIT_MESSAGE)
    except (re.error, IndexError, ValueError) as err:
        raise BadRequest("replace: %s" % err)
    return {"status": "ok_replace", "result": "".join(pieces), "replacements": replacements}


def answer(line):
    try:
        text = line.decode("utf-8")
    except UnicodeDecodeError as err:
        return {"status": "error", "message": "bad request JSON: %s" % err}
    try:
        request = json.loads(text)
    except (ValueError, RecursionError) as err:
        return {"status": "error", "message": "bad request JSON: %s" % err}
    if not isinstance(request, dict):
        return {"status": "error", "message": "bad request JSON: expected an object"}
    try:
        op = field(request, "op")
        if op == "test":
            return run_test(request)
        if op == "replace":
            return run_replace(request)
        return {"status": "error", "message": "unknown op: %s" % op}
    except BadRequest as err:
        return {"status": "error", "message": str(err)}
    except (RecursionError, MemoryError) as err:
        return {"status": "error", "message": "engine: %s" % (err.__class__.__name__,)}


def main():
    stdin = sys.stdin.buffer
    stdout = sys.stdout.buffer
    while True:
        line = stdin.readline()
        if not line:
            return 0
        reply = answer(line.rstrip(b"\n"))
        data = json.dumps(reply, ensure_ascii=False, separators=(",", ":"))
        try:
            stdout.write(data.encode("utf-8", "replace") + b"\n")
            stdout.flush()
        except (BrokenPipeError, OSError):
            return 0


if __name__ == "__main__":
    sys.exit(main())
