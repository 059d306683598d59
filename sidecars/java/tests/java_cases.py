"""Request line -> exact reply line for tavelbrook-java-engine (run by
engine_table.py, in this order, through one process)."""
import json


def req(op=None, pattern=None, flags=None, text=None, replacement=None, flavor="java"):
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
    return json.dumps({"status": "ok_replace", "result": result,
                       "replacements": [list(t) for t in triples]},
                      ensure_ascii=False, separators=(",", ":"))


def one_match(match, index, captures=(), groups=None):
    body = json.dumps({"match": match, "index": index, "captures": list(captures),
                       "groups": groups or {}}, ensure_ascii=False, separators=(",", ":"))
    return '{"status":"ok","matches":[' + body + ']}'


def error(message):
    return json.dumps({"status": "error", "message": message}, ensure_ascii=False,
                      separators=(",", ":"))


NO_MATCH = '{"status":"ok","matches":[]}'

READER = [
    ("empty line", "", error("unexpected EOF at 0")),
    ("blank line", "   \t ", error("unexpected EOF at 0")),
    ("array instead of object", "[1,2]", error("expected '{' at 0")),
    ("unquoted key", '{pattern:"a"}', error("expected '\"' at 1")),
    ("trailing comma", '{"pattern":"a",}', error("expected '\"' at 15")),
    ("missing colon", '{"a" 1}', error("expected ':' at 5")),
    ("missing comma", '{"a":1 "b":2}', error("expected ',' or '}' at 7")),
    ("missing array comma", '{"a":[1,2 3]}', error("expected ',' or ']' at 10")),
    ("open object", '{"a":1', error("unexpected EOF at 6")),
    ("lone brace", "{", error("unexpected EOF at 1")),
    ("word after true", '{"a":truex}', error("expected ',' or '}' at 9")),
    ("broken bool", '{"a":tru}', error("expected bool at 5")),
    ("broken null", '{"a":nul}', error("expected null at 5")),
    ("unexpected character", '{"a":@}', error("unexpected '@' at 5")),
    ("unterminated string", '{"pattern":"abc', error("unterminated string")),
    ("backslash at end", '{"pattern":"abc\\', error("unterminated string")),
    ("bad escape", r'{"pattern":"\q"}', error("bad escape \\q at 13")),
    ("short unicode escape", r'{"pattern":"\u12', error("bad \\u escape at 14")),
    ("non-hex unicode escape", r'{"pattern":"\u12zz"}',
     error('For input string: "12zz" under radix 16')),
    ("lone minus", '{"a":-}', error('For input string: "-"')),
    ("nesting past the limit", '{"a":' + "[" * 600 + "]" * 600 + "}",
     error("nesting deeper than 512 at 517")),
    ("nested values are read and skipped",
     '{"a":[1,{"b":[true,false,null]},-2.5e3,12],"pattern":"x","text":"x"}', one_match("x", 0)),
    ("text after the object is ignored", '{"pattern":"a","text":"a"} trailing', one_match("a", 0)),
    ("later duplicate key wins", '{"pattern":"a","pattern":"b","text":"ab"}', one_match("b", 1)),
    ("unicode escape", r'{"pattern":"\u0041","text":"A"}', one_match("A", 0)),
    ("escaped surrogate pair", r'{"pattern":"\ud83d\ude00","text":"x😀"}', one_match("😀", 1)),
    ("short escapes", r'{"pattern":"[\\s\\S]+","text":"\"\\\/\b\f\n\r\t"}',
     one_match('"\\/\b\f\n\r\t', 0)),
    ("no-break space is not trimmed", '\u00a0{"pattern":"a"}', error("expected '{' at 0")),
    ("line separator between tokens", '{\u2028"pattern":"a",\u3000"text":"a"}', one_match("a", 0)),
    ("control character trimmed at the end", '{"pattern":"a","text":"a"}\x01', one_match("a", 0)),
    ("control character between tokens", '{\x01"pattern":"a"}', error("expected '\"' at 1")),
]

FRAMING = [
    ("carriage return and line feed end one line",
     b'{"pattern":"a","text":"a"}\r\n', one_match("a", 0)),
    ("a lone carriage return ends a line",
     b'{"pattern":"a","text":"a"}\r{"pattern":"b","text":"b"}\n', [one_match("a", 0), one_match("b", 0)]),
    ("bytes that are not UTF-8 read as U+FFFD",
     b'{"pattern":"\xff","text":"a\xffb"}\n', one_match("\ufffd", 1)),
]

OPERATIONS = [
    ("no op means test", '{"pattern":"a","text":"banana"}',
     '{"status":"ok","matches":[{"match":"a","index":1,"captures":[],"groups":{}},'
     '{"match":"a","index":3,"captures":[],"groups":{}},{"match":"a","index":5,"captures":[],"groups":{}}]}'),
    ("no match", test("z", "banana"), NO_MATCH),
    ("number as pattern is the empty pattern", '{"pattern":5,"text":"ab"}',
     '{"status":"ok","matches":[{"match":"","index":0,"captures":[],"groups":{}},'
     '{"match":"","index":1,"captures":[],"groups":{}},{"match":"","index":2,"captures":[],"groups":{}}]}'),
    ("null pattern is the empty pattern, absent text is empty", '{"pattern":null}', one_match("", 0)),
    ("flags gimsux", test("^ b . c $ # comment", "a\nB\nC\n", "gimsux"), one_match("B\nC", 2)),
    ("capital I sets nothing", test("A", "a", "I"), NO_MATCH),
    ("i folds beyond ASCII", test("é", "É", "i"), one_match("É", 0)),
    ("without s the dot stops at a line feed", test("a.b", "a\nb"), NO_MATCH),
    ("UTF-16 index after an astral character", test("a", "😀a"), one_match("a", 2)),
    ("lone surrogate in a match is written as ?", r'{"pattern":"\ud83d","text":"\ud83dx"}',
     one_match("?", 0)),
    ("groups that did not take part", test("(?<y>\\d+)-(?<m>\\d+)?", "2024-"),
     one_match("2024-", 0, ["2024", None], {"y": "2024"})),
    ("alternation leaves a null capture", test("(a)|(b)", "b"), one_match("b", 0, [None, "b"])),
    ("named groups in source order", test("(?<y>\\d+)?-(?<m>\\d+)", "1-5"),
     '{"status":"ok","matches":[{"match":"1-5","index":0,"captures":["1","5"],"groups":{"y":"1","m":"5"}}]}'),
    ("only named groups that took part", test("(?<y>\\d+)?-(?<m>\\d+)", "-5"),
     one_match("-5", 0, [None, "5"], {"m": "5"})),
    ("escaped parenthesis is no named group",
     test("\\(?<b>(?<a>1)(?<b>2)", "<b>12"),
     '{"status":"ok","matches":[{"match":"<b>12","index":0,"captures":["1","2"],"groups":{"a":"1","b":"2"}}]}'),
    ("look-behind is no named group", test("(?<=a)(?<n>b)", "ab"), one_match("b", 1, ["b"], {"n": "b"})),
    ("escapes in replies", test("[\\s\\S]+", 'x\n"\x01\x1b\x7f\u2028/é'),
     '{"status":"ok","matches":[{"match":"x\\n\\"\\u0001\\u001b\x7f\u2028/é","index":0,"captures":[],"groups":{}}]}'),
    ("unknown op", req("validate", "a", "", "a"), error("unknown op: validate")),
    ("unknown op is checked after compiling", req("validate", "(", "", ""),
     error("compile: Unclosed group near index 1\n(")),
    ("empty op is no default", req("", "a", "", "a"), error("unknown op: ")),
    ("op is case-sensitive", req("TEST", "a", "", "a"), error("unknown op: TEST")),
    ("compile error with caret", test("ab{2,1}", ""),
     error("compile: Illegal repetition range near index 6\nab{2,1}\n      ^")),
    ("caret line keeps tabs", test("a\t**", ""),
     error("compile: Dangling meta character '*' near index 3\na\t**\n \t ^")),
    ("compile error of a replace request", replace("[a", "a", "b"),
     error("compile: Unclosed character class near index 1\n[a\n ^")),
    ("stack overflow is answered as a failure of the run", test("(a|b)*", "ab" * 200000),
     error("RuntimeError: StackOverflowError")),
    ("the request after a stack overflow is served", test("a", "ba"), one_match("a", 1)),
]

REPLACE = [
    ("replace each a in aaa", replace("a", "aaa", "b"), replaced("bbb", (0, 1, "b"), (1, 2, "b"), (2, 3, "b"))),
    ("replace in banana", replace("a", "banana", "X"),
     replaced("bXnXnX", (1, 2, "X"), (3, 4, "X"), (5, 6, "X"))),
    ("no match leaves the text", replace("z", "abc", "X"), replaced("abc")),
    ("empty matches", replace("", "ab", "-"), replaced("-a-b-", (0, 0, "-"), (1, 1, "-"), (2, 2, "-"))),
    ("offsets in UTF-16 units", replace("a", "😀a", "b"), replaced("😀b", (2, 3, "b"))),
    ("absent replacement deletes", req("replace", "a", "", "banana"),
     replaced("bnn", (1, 2, ""), (3, 4, ""), (5, 6, ""))),
    ("replace result is not escaped beyond JSON", replace("x", "x", 'é<"\n'), replaced('é<"\n', (0, 1, 'é<"\n'))),
    ("group absent in $2", replace("(a)(b)?", "a", "$1-$2"), replaced("a-", (0, 1, "a-"))),
    ("$10 with one group is group 1 and a 0", replace("(a)", "a", "[$10]"), replaced("[a0]", (0, 1, "[a0]"))),
    ("$10 with ten groups is group 10", replace("(a)" * 9 + "(b)", "aaaaaaaaab", "[$10]"), replaced("[b]", (0, 10, "[b]"))),
    ("$2 with one group inserts nothing", replace("(a)", "a", "[$2]"), replaced("[]", (0, 1, "[]"))),
    ("$1 then a letter", replace("(a)", "a", "$1x"), replaced("ax", (0, 1, "ax"))),
    ("$0 is the whole match, $01 group 1", replace("a(b)", "ab", "<$0|$01|$02>"), replaced("<ab|b|ab2>", (0, 2, "<ab|b|ab2>"))),
    ("a long number is group 1 and digits", replace("(a)", "a", "$12345678901234567890."),
     replaced("a2345678901234567890.", (0, 1, "a2345678901234567890."))),
    ("backslash dollar", replace("(a)", "a", "\\$1"), replaced("$1", (0, 1, "$1"))),
    ("double dollar", replace("a", "a", "$$"), replaced("$$", (0, 1, "$$"))),
    ("backslash q stays", replace("a", "a", "\\q"), replaced("\\q", (0, 1, "\\q"))),
    ("named escapes", replace("a", "a", "\\n\\t\\r\\\\"), replaced("\n\t\r\\", (0, 1, "\n\t\r\\"))),
    ("trailing backslash", replace("a", "a", "x\\"), replaced("x\\", (0, 1, "x\\"))),
    ("trailing dollar", replace("a", "a", "x$"), replaced("x$", (0, 1, "x$"))),
    ("braced name", replace("(?<w>a)", "a", "[${w}]"), replaced("[a]", (0, 1, "[a]"))),
    ("braced name not taking part", replace("(?<w>a)?b", "b", "[${w}]"), replaced("[]", (0, 1, "[]"))),
    ("braced numbers", replace("(a)", "a", "${0}${+1}${-1}${9}"), replaced("aa", (0, 1, "aa"))),
    ("braced unknown name", replace("(a)", "a", "${nope}."), replaced(".", (0, 1, "."))),
    ("unclosed brace", replace("a", "a", "${x"), replaced("${x", (0, 1, "${x"))),
    ("empty braces", replace("a", "a", "${}"), replaced("${}", (0, 1, "${}"))),
    ("before and after text are not special", replace("b", "abc", "$`$'"), replaced("a$`$'c", (1, 2, "$`$'"))),
]

CASES = READER + FRAMING + OPERATIONS + REPLACE + [
    # Must stay last: a final line without a line feed is still answered.
    ("last line without line feed", b'{"pattern":"a","text":"a"}', one_match("a", 0)),
]
