"""Request line -> exact reply line for tavelbrook-csharp-engine (run by
engine_table.py, in this order, through one process)."""
import json


def req(op=None, pattern=None, flags=None, text=None, replacement=None, flavor="csharp"):
    """A request as the host writes it: compact, keys in the host's order."""
    fields = {"op": op, "pattern": pattern, "flags": flags, "text": text,
              "replacement": replacement, "flavor": flavor}
    return json.dumps({k: v for k, v in fields.items() if v is not None},
                      ensure_ascii=False, separators=(",", ":"))


def test(pattern, text, flags=""):
    return req("test", pattern, flags, text)


def replace(pattern, text, replacement, flags=""):
    return req("replace", pattern, flags, text, replacement)


def replaced(result, *triples):
    """The replace reply: raw UTF-8, only JSON's own escapes."""
    return json.dumps({"status": "ok_replace", "result": result,
                       "replacements": [list(t) for t in triples]},
                      ensure_ascii=False, separators=(",", ":"))


def one_match(match, index, captures="", groups=""):
    """Test reply with one match; arguments are already in the reply's JSON form."""
    return ('{"status":"ok","matches":[{"match":"%s","index":%d,"captures":[%s],"groups":{%s}}]}'
            % (match, index, captures, groups))


NO_MATCH = '{"status":"ok","matches":[]}'
EMPTY_MATCH = one_match("", 0)


def is_error(prefix):
    def check(reply):
        try:
            value = json.loads(reply, object_pairs_hook=list)
        except ValueError:
            return "not JSON"
        keys = [k for k, _ in value]
        if keys != ["status", "message"] or value[0][1] != "error" or not value[1][1].startswith(prefix):
            return f"expected an error reply whose message starts with {prefix!r}"
        return None
    return check


READING = [
    ("empty line", "", is_error("invalid JSON")),
    ("blank line", "  \t ", is_error("invalid JSON")),
    ("null gives every default", "null", EMPTY_MATCH),
    ("null with white space", " null ", EMPTY_MATCH),
    ("empty object is the same", "{}", EMPTY_MATCH),
    ("text after the value", '{"pattern":"a"} x', is_error("invalid JSON")),
    ("array is no request", "[]", is_error("expected an object")),
    ("number as pattern", '{"pattern":5}', is_error("invalid JSON")),
    ("raw control character in a string", '{"pattern":"a\x01"}', is_error("invalid JSON")),
    ("unknown keys of any kind are skipped",
     '{"x":[1,-2.5e3,{"y":null}],"z":true,"pattern":"a","text":"a"}', one_match("a", 0)),
    ("later duplicate key wins", '{"pattern":"a","pattern":"b","text":"ab"}', one_match("b", 1)),
    ("keys are case-sensitive", '{"Pattern":"a"}', EMPTY_MATCH),
    ("escapes in requests", r'{"pattern":"\u0041\/","text":"xA/"}', one_match("A/", 1)),
    ("null pattern is a compile error", '{"pattern":null}', is_error("compile: ")),
    ("null flags fail without prefix", '{"flags":null}',
     '{"status":"error","message":"Object reference not set to an instance of an object"}'),
    ("null text fails without prefix", '{"text":null}', is_error("Value cannot be null.")),
    ("null op is a test", '{"op":null,"pattern":"a","text":"a"}', one_match("a", 0)),
]

FRAMING = [
    ("carriage return and line feed end one line", b'{"pattern":"a","text":"a"}\r\n', one_match("a", 0)),
    ("a lone carriage return ends a line", b'{"pattern":"a","text":"a"}\r{"pattern":"b","text":"b"}\n',
     [one_match("a", 0), one_match("b", 0)]),
    ("bytes that are not UTF-8 read as U+FFFD", b'{"pattern":"\xff","text":"a\xffb"}\n', one_match("\\uFFFD", 1)),
]

OPERATIONS = [
    ("op TEST is a test", req("TEST", "a", "", "a"), one_match("a", 0)),
    ("op validate is a test", req("validate", "a", "", "a"), one_match("a", 0)),
    ("op Replace is a test", req("Replace", "a", "", "a", "X"), one_match("a", 0)),
    ("bad pattern before empty text", test("(", ""),
     '{"status":"error","message":"compile: parsing \\u0022(\\u0022 - Not enough )\\u0027s."}'),
    ("no match", test("z", "abc"), NO_MATCH),
    ("optional named group", test("(?<y>\\d+)-(?<m>\\d+)?", "2024-"),
     one_match("2024-", 0, '"2024",null', '"y":"2024"')),
    ("numbered groups come first", test("(?<n>a)(b)", "ab"), one_match("ab", 0, '"b","a"', '"n":"a"')),
    ("flag i", test("A", "a", "i"), one_match("a", 0)),
    ("flag m", test("^b$", "a\nb\nc", "m"), one_match("b", 2)),
    ("without m", test("^b$", "a\nb\nc"), NO_MATCH),
    ("flag n", test("(a)(?<x>b)", "ab", "n"), one_match("ab", 0, '"b"', '"x":"b"')),
    ("flag s", test("a.b", "a\nb", "s"), one_match("a\\nb", 0)),
    ("flag x", test("a b # comment", "ab", "x"), one_match("ab", 0)),
    ("unknown flag letters are ignored", test("A", "a", "gIu"), NO_MATCH),
    ("index in UTF-16 units", test("a", "😀a"), one_match("a", 2)),
    ("astral character as two escapes", test("😀", "😀"), one_match("\\uD83D\\uDE00", 0)),
    ("half a surrogate pair is written as U+FFFD", test(".", "😀"),
     '{"status":"ok","matches":[{"match":"\\uFFFD","index":0,"captures":[],"groups":{}},'
     '{"match":"\\uFFFD","index":1,"captures":[],"groups":{}}]}'),
    ("serializer escapes", test("[\\s\\S]+", 'é<>&\'+`"\\/\x7f\x01\b\f\n\r\t~'),
     one_match('\\u00E9\\u003C\\u003E\\u0026\\u0027\\u002B\\u0060\\u0022\\\\/\\u007F\\u0001\\b\\f\\n\\r\\t~', 0)),
    ("balancing group accepts nested parentheses",
     test(r"^(?:[^()]|(?<o>\()|(?<-o>\)))*(?(o)(?!))$", "(a(b)c)"), one_match("(a(b)c)", 0, "null")),
    ("balancing group refuses an unclosed one",
     test(r"^(?:[^()]|(?<o>\()|(?<-o>\)))*(?(o)(?!))$", "(a(b c)"), NO_MATCH),
    ("explicit group number: captures follow the numbers 1 and 5", test("(?<5>x)(y)", "xy"), one_match("xy", 0, '"y","x"')),
]

REPLACE = [
    ("replace in banana", replace("a", "banana", "X"),
     replaced("bXnXnX", (1, 2, "X"), (3, 4, "X"), (5, 6, "X"))),
    ("no match", replace("z", "abc", "X"), replaced("abc")),
    ("absent replacement deletes", req("replace", "a", "", "banana"),
     replaced("bnn", (1, 2, ""), (3, 4, ""), (5, 6, ""))),
    ("replace reply is raw UTF-8", replace("x", "éx", '<é"\x01>'),
     '{"status":"ok_replace","result":"é<é\\"\\u0001>","replacements":[[1,2,"<é\\"\\u0001>"]]}'),
    ("half a surrogate pair in a replace reply", replace(".", "😀", "[$&]"),
     replaced("[\ufffd][\ufffd]", (0, 1, "[\ufffd]"), (1, 2, "[\ufffd]"))),
    ("$1$$", replace("(x)", "x", "$1$$"), replaced("x$", (0, 1, "x$"))),
    ("$2 with one group stays as written", replace("(x)", "x", "[$2]"), replaced("[$2]", (0, 1, "[$2]"))),
    ("backslash then $1", replace("(x)", "x", "\\$1"), replaced("\\x", (0, 1, "\\x"))),
    ("$10 with one group is no group and stays", replace("(x)", "x", "[$10]"), replaced("[$10]", (0, 1, "[$10]"))),
    ("$10 with ten groups is group 10", replace("(a)" * 9 + "(b)", "aaaaaaaaab", "[$10]"), replaced("[b]", (0, 10, "[b]"))),
    ("${1}0 is group 1 and a 0", replace("(x)", "x", "[${1}0]"), replaced("[x0]", (0, 1, "[x0]"))),
    ("$0 and $&", replace("b", "abc", "$0$&"), replaced("abbc", (1, 2, "bb"))),
    ("before and after", replace("b", "abc", "[$`|$']"), replaced("a[a|c]c", (1, 2, "[a|c]"))),
    # Regex.Replace gives a backslash no meaning: each one stays as written.
    ("backslashes stay as written", replace("b", "b", r"\n\r\t\\\q C:\${0}"),
     replaced(r"\n\r\t\\\q C:\b", (0, 1, r"\n\r\t\\\q C:\b"))),
    ("trailing backslash and dollar", replace("b", "b", "\\$"), replaced("\\$", (0, 1, "\\$"))),
    ("dollar before other text", replace("b", "b", "$x"), replaced("$x", (0, 1, "$x"))),
    ("unclosed brace", replace("b", "b", "${x"), replaced("${x", (0, 1, "${x"))),
    ("empty braces", replace("b", "b", "${}"), replaced("${}", (0, 1, "${}"))),
    ("braced name not taking part", replace("(?<name>a)?b", "b", "[${name}]"), replaced("[]", (0, 1, "[]"))),
    ("braced name", replace("(?<name>a)b", "ab", "[${name}]"), replaced("[a]", (0, 2, "[a]"))),
    ("braced 0 and spaced 1; no such group stays", replace("(a)b", "ab", "${0}|${ 1 }|${-1}|${nope}"),
     replaced("ab|a|${-1}|${nope}", (0, 2, "ab|a|${-1}|${nope}"))),
    ("explicit group numbers with a gap", replace("(?<5>x)(y)", "xy", "$5|${5}|$1|$2"), replaced("x|x|y|$2", (0, 2, "x|x|y|$2"))),
    ("twenty-digit group number stays", replace("(a)", "a", "$12345678901234567890."),
     replaced("$12345678901234567890.", (0, 1, "$12345678901234567890."))),
    ("empty matches", replace("", "ab", "-"), replaced("-a-b-", (0, 0, "-"), (1, 1, "-"), (2, 2, "-"))),
    ("offsets in UTF-16 units", replace("a", "😀a", "b"), replaced("😀b", (2, 3, "b"))),
]

CASES = READING + FRAMING + OPERATIONS + REPLACE + [
    # Must stay last: a final line without a line feed is still answered.
    ("last line without line feed", b'{"pattern":"a","text":"a"}', one_match("a", 0)),
]
