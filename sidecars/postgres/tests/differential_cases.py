"""Cases for the comparison with a real PostgreSQL server: groups of patterns,
each run on every text of its group with every flag set of its group, tested
and replaced. Raw strings: what is written is what the engine sees."""

WORDS = ["cat concat Cat catalog", "aa abc ab a.c  b x{,3} a{2}", "colour color 42 and 7\nbeta\tAbc", ""]
UNI = ["éa 😀😀 ünï straße STRASSE Ǆǅǆ ΣσςΣ", "Ωmega ωmega 日本語テキスト ١٢٣ 123", "İstanbul ıi Iİ"]
LINES = ["a\nb\nc", "first line\nsecond\n\nlast", "x\n", "\n\n"]
REPL = ["-", "<\\0>", "[\\1]", "\\2\\1", "\\\\x\\q\\", ""]

GROUPS = [
    {   # literals, dots, simple quantifiers
        "patterns": [r"a", r"ab", r"a+", r"a*", r"a?", r"x*", r"", r".", r"a.c", r"a.*c", r"a.*?c",
                     r"a+?", r"a*?", r"a??", r"(a)", r"(a)(b)?", r"(a*)*", r"(a*)+", r"(a|b)*", r"(a|b)+",
                     r"(?:a|b)+", r"ab|a", r"a|ab", r"(ab|a)c?", r"c(a|b)*?t"],
        "texts": WORDS, "flags": ["", "i"], "replacements": REPL[:3],
    },
    {   # bounds
        "patterns": [r"a{2}", r"a{1,2}", r"a{0,}", r"a{2,}?", r"a{1,3}?", r"(a{1,2}){2}", r"a{0}", r"x{0}",
                     r"(ab){1,2}", r"(a|b){2,3}", r"[ab]{2}", r"a{,3}", r"a{x}", r"a{255}", r"a{256}",
                     r"a{2,1}", r"a{1", r"a{1,2", r"a{1x}", r"(?:a{2}){2}", r"a{2}{3}", r"a{2}?", r"(a){2}(b)?"],
        "texts": ["aaaa ab aab x{,3} a{x}", "abababab", ""], "flags": [""], "replacements": REPL[:3],
    },
    {   # anchors, newline sensitivity
        "patterns": [r"^", r"$", r"^$", r"^a", r"b$", r"^.*$", r"^\w+", r"\w+$", r"\A\w", r"\w\Z", r"a$b",
                     r"(^a|b$)", r"^(a|\n)", r".", r"[^a]", r"\D", r"\S+", r"(?n)^\w+$", r"(?p)^.", r"(?w)^.",
                     r"(?s)^.", r"(^)*a", r"($)+", r"x|^"],
        "texts": LINES + ["aab"], "flags": ["", "n", "m"], "replacements": ["-", "<\\0>"],
    },
    {   # classes and shorthands
        "patterns": [r"\d+", r"\D+", r"\s+", r"\S+", r"\w+", r"\W+", r"[[:alpha:]]+", r"[[:digit:]]+",
                     r"[[:alnum:]_]+", r"[[:upper:]]+", r"[[:lower:]]+", r"[[:space:]]+", r"[[:punct:]]+",
                     r"[[:xdigit:]]+", r"[[:blank:]]+", r"[[:cntrl:]]", r"[[:graph:]]+", r"[[:print:]]+",
                     r"[[:ascii:]]+", r"[[:word:]]+", r"[^[:alpha:]]+", r"[\d\D]", r"[^\D]+", r"[a\d]+",
                     r"[\w-]+", r"[[:foo:]]", r"[[:Alpha:]]", r"[[:alpha:]", r"[a-z]+", r"[z-a]", r"[a-]+",
                     r"[-a]+", r"[]a]+", r"[^]a]+", r"[a\]b]+", r"[\q]", r"[[.hyphen.]]", r"[[.foo.]]",
                     r"[[.a.]-c]+", r"[[=a=]]", r"[[.space.]]", r"[[.", r"[abc", r"[^a-zA-Z0-9 ]+"],
        "texts": WORDS[:3] + UNI[:2] + ["a-]b a\\b x1_y-z\t~"], "flags": ["", "i"], "replacements": ["-"],
    },
    {   # case folding
        "patterns": [r"abc", r"straße", r"STRASSE", r"ǅ", r"σ", r"Σ+", r"ω", r"[a-c]+", r"[À-Ö]+", r"[[:lower:]]+",
                     r"[[:upper:]]+", r"(?i)ABC", r"(?c)abc", r"(a)\1", r"(?i)(a)\1", r"i", r"İ", r"[^a]"],
        "texts": UNI + ["ABC abc AbC aA Aa àÀ"], "flags": ["", "i"], "replacements": ["<\\0>"],
    },
    {   # escapes
        "patterns": [r"\t", r"\n", r"\x41", r"\x{41}", r"\u0041", r"\U00000041", r"\u004", r"\101", r"\0101",
                     r"\08", r"\e", r"\a", r"\cA", r"\c", r"\q", r"\%", r"\B", r"a\\", r"\y", r"\Y", r"\m\w",
                     r"\w\M", r"\ycat\y", r"\Ycat", r"\mcat", r"cat\M", r"[[:<:]]c", r"t[[:>:]]", r"\99",
                     r"\8", r"(a)\2", r"\x7FFFFFFF", r"\x7FFFFFFE", r"\u00e9", r"[\u00e9]", r"\z", r"a\Z", r"\Aa"],
        "texts": ["cat concat\tA\n%\\ é\x01\x07\x1b\x08", "A catalog cat", ""], "flags": [""],
        "replacements": ["-"],
    },
    {   # groups, alternation, back-references
        "patterns": [r"(a)(b)(c)", r"((a)(b))", r"(a|ab)(c|bcd)(d*)", r"(a+|b+)\1", r"(\w)\1", r"(\w+)\s\1",
                     r"()*\1", r"(a*)*\1", r"(a)|b", r"(a)|(b)", r"((a)|b)+", r"(.)(.)?\2", r"\1(a)", r"(a)\1{2}",
                     r"(a)\1*", r"(a)\1+?", r"(a*)\1", r"(a|b)\1", r"(ab|a)\1", r"([ab])\1*", r"(a)(?:b)(c)",
                     r"(?:(a)|b)c", r"(a(b)?)+", r"(.*)-(\d+)", r"(.*?)-(\d+)", r"(\d+)(.*)", r"(\d*?)(\d+)",
                     r"(a+)(a*)", r"(a+?)(a*)", r"(a*?)(a+?)", r"(a|aa)*", r"(a|aa)*?b", r"x(y)?z", r"()",
                     r"(())", r"(|a)+", r"(a|)+", r"((a)|(b))*", r"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\10",
                     r"(a)(?=\1)", r"(ab", r"ab)", r"a)", r"(?:", r"(?", r"(?z)", r"(?i", r"a|*b"],
        "texts": ["aab aa abab abcd abc", "the the cat cat-12 ab-3", "abcdefghijj x-y-42 xz xyz", ""],
        "flags": ["", "i"], "replacements": REPL,
    },
    {   # lookaround
        "patterns": [r"a(?=b)", r"a(?!b)", r"(?<=a)b", r"(?<!a)b", r"(?<=\d)\w", r"\w+(?=\s)", r"(?<![a-z])c\w*",
                     r"(?=a)", r"(?!a)", r"(?<=a)", r"(?<!a)", r"(?=(a))", r"(?=a|b)\w", r"(?<=ab|^)c",
                     r"(?<=a.)c", r"\w(?=\w*\d)", r"(?=\w*\d)\w+", r"(?<=x)y+(?!z)", r"(?=.*c)a", r"(?!$)",
                     r"(?<=(a))b", r"(?<=\1)b", r"(?<=^|\s)\w", r"a(?=b)*", r"(?<=a*)b"],
        "texts": ["ab ac abc xyyz xyy 1a2b", "cab bab acb", ""], "flags": ["", "i"], "replacements": ["-", "<\\0>"],
    },
    {   # greediness mixes
        "patterns": [r"a*?b+", r"a+?b*", r"(a*?)(b+)", r"(a+)(b*?)", r"a.*b", r"a.*?b", r"(a.*?)b", r"(a.*)b",
                     r"x+?|y+", r"(x+?)|(y+)", r"(\w+?)(\d*)", r"(\w*?)(\d+)", r"(?:a+?){2}", r"(a+?){2}",
                     r"(a+){1,2}?", r"(a{1,2}?)(a*)", r"[ab]+?c", r"(.)*?x", r"(.*?)(.*)", r"(.*)(.*?)",
                     r"(a|ab)(bc|c)", r"(ab|a)(bc|c)"],
        "texts": ["aaabbb xxyy ab12 aab", "abcabc aaxbbx", "aaaa abc"], "flags": [""], "replacements": ["[\\1|\\2]"],
    },
    {   # directors, embedded options, syntaxes
        "patterns": [r"***:a.c", r"***=a.c", r"***?a", r"***x", r"(?i)ABC", r"(?x) a b # c", "(?x) a b # comment\nc",
                     r"(?x)a\ b", r"(?q)a.c", r"(?b)a\{2\}", r"(?b)\(a\)\1", r"(?b)a+", r"(?b)^*a", r"(?b)a|b",
                     r"(?e)a{2}", r"(?e)(a)\1", r"(?e)ab)", r"(?e)a\d", r"(?ix)A B", r"(?xi)a  b",
                     r"(?t)a b", r"(?mi)^ABC$", r"(?bi)ABC", r"(?b)\<a", r"(?b)c\>", r"(?b)a\{1,\}",
                     r"(?i)(?i)a", r"a(?i)b", r"(?b)[[:alpha:]]\{2\}", r"(?q)(", r"(?e)a{,2}", r"(?e)a?b+"],
        "texts": ["abc ABC a.c aab aa a b abc+ a{2}", "a c\nabc\nABC", ""], "flags": ["", "x"],
        "replacements": ["-"],
    },
    {   # multi-byte subjects and offsets
        "patterns": [r"a", r".", r"é+", r"\w+", r"[^ ]+", r"😀", r"(.)(.)", r"$", r"x*", r"[ü-ž]+", r"[一-龥]+",
                     r"[^\x00-\x7F]+", r"\u00FC", r"[[:alpha:]]"],
        "texts": UNI + ["éa", "😀"], "flags": [""], "replacements": ["<\\0>"],
    },
    {   # splits that back off over many candidate ends; words long enough to
        # fill several DFA states, multi-byte characters at every place in a
        # run of ASCII
        "patterns": [r"(\w+) \1", r"(\w+) (\w+) \1", r"(\w+?) \1", r"((\w)\w*) \2", r"(.*)(\d+)(.*)",
                     r"(.*)-(.*)", r"([a-z]+)([a-z]*)\2", r"(x*)(x*)(x*)y", r"(\w+)(\w+)(\w)",
                     r"((a|ab)(c|bcd))+(d*)", r"(\w*)\s(\w*)$", r"([^ ]+) ([^ ]+)"],
        "texts": ["that that is is the quick quick brown 12-34-56 abcd abcbcd xxxy xxy",
                  "ab cd ab " * 6 + "x" * 40 + "y", "aé bb日 ccc😀 dddd€ eeeee é fffffffé ééé éé",
                  "".join("a" * k + "é" for k in range(18))],
        "flags": ["", "i"], "replacements": ["[\\1|\\2]"],
    },
]
