// The built-in example patterns: two top-level folders, twelve sub-folders and
// 82 rows. Identifiers are numbered by one counter in table order, so the
// same table always yields the same identifiers; seeding relies on that to
// recognise built-in records across versions.
import type { LibraryFolder, SavedPattern } from './types';

export const LIBRARY_DEFAULTS_VERSION = 9;

/** name, pattern, flags (letters), tags, sample text */
type Row = [name: string, pattern: string, flags: string, tags: string[], testText: string];

interface SubFolder {
  name: string;
  flavor: string;
  rows: Row[];
}

interface TopFolder {
  name: string;
  flavor?: string;
  rows: Row[];
  children?: SubFolder[];
}

const r = String.raw;
const lines = (...l: string[]): string => l.join('\n');
const ex = (...tags: string[]): string[] => ['examples', ...tags];

const commonUtilities: Row[] = [
  ['Email (strict RFC 5322)', r`[a-zA-Z0-9.!#$%&'*+/=?^_{|}~-]+@[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?(?:\.[a-zA-Z0-9](?:[a-zA-Z0-9-]{0,61}[a-zA-Z0-9])?)+`, 'g', ['validation', 'email'],
    lines('alice@example.com', 'bob.smith+news@mail.co.uk', 'not-an-email', 'missing@tld', '@example.com')],
  ['URL (HTTP/HTTPS)', r`https?:\/\/(?:www\.)?[-a-zA-Z0-9@:%._+~#=]{1,256}\.[a-zA-Z0-9()]{1,6}\b(?:[-a-zA-Z0-9()@:%_+.~#?&/=]*)`, 'gi', ['web', 'url'],
    lines('Visit https://example.com/docs?page=2', 'HTTP://WWW.EXAMPLE.ORG', 'ftp://files.example.com', 'just text')],
  ['Domain name', r`\b(?:[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?\.)+[a-z]{2,}\b`, 'g', ['web', 'network'],
    lines('example.com', 'sub.domain.co.uk', '-bad-.com', 'localhost')],
  ['IPv4 address', r`\b(?:(?:25[0-5]|2[0-4]\d|1?\d?\d)\.){3}(?:25[0-5]|2[0-4]\d|1?\d?\d)\b`, 'g', ['network', 'validation'],
    lines('192.168.1.1', '10.0.0.255', '256.1.1.1', '1.2.3')],
  ['IPv6 address', r`(?:[0-9a-fA-F]{1,4}:){7}[0-9a-fA-F]{1,4}|(?:[0-9a-fA-F]{1,4}:){1,7}:|::(?:[0-9a-fA-F]{1,4}:){0,6}[0-9a-fA-F]{1,4}`, 'g', ['network'],
    lines('2001:0db8:85a3:0000:0000:8a2e:0370:7334', 'fe80::1', '::1', '12345::', 'not:an:address')],
  ['International phone', r`\+[1-9]\d{0,2}[ .-]?(?:\(\d{1,4}\)[ .-]?)?\d{1,4}(?:[ .-]?\d{2,4}){1,4}`, 'g', ['phone', 'validation'],
    lines('+44 20 7946 0958', '+1 (415) 555-2671', '+31 6 12345678', '0044 20 7946 0958')],
  ['US phone number', r`\(?\b\d{3}\)?[-. ]?\d{3}[-. ]\d{4}\b`, 'g', ['phone'],
    lines('(555) 123-4567', '555.123.4567', '555-123-4567', '5551234', '12-3456-7890')],
  ['ISO 8601 datetime', r`\d{4}-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12]\d|3[01])T(?:[01]\d|2[0-3]):[0-5]\d:[0-5]\d(?:\.\d+)?(?:Z|[+-](?:[01]\d|2[0-3]):[0-5]\d)`, 'g', ['date', 'time'],
    lines('2024-01-15T10:30:00Z', '2024-01-15T10:30:00.123+02:00', '2024-13-01T10:30:00Z', '2024-01-15 10:30')],
  ['Date YYYY-MM-DD', r`\b\d{4}-(?:0[1-9]|1[0-2])-(?:0[1-9]|[12]\d|3[01])\b`, 'g', ['date'],
    lines('2024-01-15', '1999-12-31', '2024-13-01', '2024-02-32', '24-01-15')],
  ['Time 24-hour (HH:MM:SS)', r`\b(?:[01]\d|2[0-3]):[0-5]\d:[0-5]\d\b`, 'g', ['time'],
    lines('09:15:00', '23:59:59', '24:00:00', '12:60:00', '7:05:09')],
  ['Integer or decimal', r`^-?\d+(\.\d+)?$`, 'm', ['number'],
    lines('42', '-17', '3.14', '-0.5', '1000', '1.', 'abc')],
  ['Currency (USD)', r`\$\d{1,3}(?:,\d{3})*(?:\.\d{2})?`, 'g', ['finance', 'number'],
    lines('$1,234.56', '$5', '$1000000', '$12.5', '€20.00')],
  ['UUID v4', r`\b[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\b`, 'gi', ['validation', 'id'],
    lines('f47ac10b-58cc-4372-a567-0e02b2c3d479', 'F47AC10B-58CC-4372-A567-0E02B2C3D479', '123e4567-e89b-12d3-a456-426614174000', 'not-a-uuid')],
  ['Credit card number', r`\b(?:4\d{3}|5[1-5]\d{2}|3[47]\d{2}|6011)[ -]?\d{4}[ -]?\d{4}[ -]?\d{1,4}\b`, 'g', ['finance', 'validation'],
    lines('4111 1111 1111 1111', '5500-0000-0000-0004', '3782 822463 10005', '1234 5678 9012 3456')],
  ['Strong password (8+ chars)', r`^(?=.*[a-z])(?=.*[A-Z])(?=.*\d)(?=.*[^\w\s]).{8,}$`, 'm', ['validation', 'security'],
    lines('Passw0rd!', 'S3cure#Key', 'password', 'Short1!', 'NOLOWER1!')],
  ['HTML tag', r`<\/?([a-zA-Z][a-zA-Z0-9-]*)\b[^>]*>`, 'g', ['web', 'html'],
    lines('<div class="card">', '</div>', '<br/>', '<custom-element data-x="1">', '< notatag >')],
  ['Hex color code', r`#(?:[0-9a-fA-F]{3}){1,2}\b`, 'g', ['web', 'css'],
    lines('#fff', '#1E90FF', 'color: #abc123;', '#12', '#ggg')],
  ['Markdown link', r`\[([^\]]+)\]\(([^)\s]+)(?:\s+"([^"]*)")?\)`, 'g', ['markdown', 'web'],
    lines('[Docs](https://example.com/docs)', '[Home](/ "Start page")', '[broken](no closing', 'plain [brackets] only')],
];

const javascriptRows: Row[] = [
  ['Lookbehind: extract amount after currency symbol', r`(?<=[$€£])\d+(?:\.\d{2})?`, 'g', ex('lookbehind', 'finance'),
    lines('Total: $42.50', 'Fee €7', 'Paid £100.00 today', 'Amount 15.00 USD')],
  ['Named groups: parse a structured log line', r`^(?<date>\d{4}-\d{2}-\d{2}) (?<level>INFO|WARN|ERROR) (?<message>.+)$`, 'gm', ex('named-groups', 'log'),
    lines('2024-01-15 INFO Server started', '2024-01-15 ERROR Disk full', '2024-01-15 DEBUG Verbose noise', 'garbage line')],
  ['Indices d flag (ES2022): URL parts with match positions', r`(?<protocol>https?):\/\/(?<host>[^/\s]+)(?<path>\/[^\s]*)?`, 'gd', ex('indices-flag', 'url'),
    lines('https://example.com/a/b', 'http://localhost:8080/', 'ftp://files.example.com/x')],
  ['Sticky y flag: tokenize a tiny expression', r`\d+|[+\-*/]|\s+`, 'y', ex('sticky', 'tokenizer'), '12 + 34 * 5'],
];

const pythonRows: Row[] = [
  ['Python-style named groups: HTTP access log fields', r`^(?P<ip>\d{1,3}(?:\.\d{1,3}){3}) - - \[(?P<time>[^\]]+)\] "(?P<method>[A-Z]+) (?P<path>\S+)[^"]*" (?P<status>\d{3})`, 'm', ex('named-groups', 'log'),
    lines('127.0.0.1 - - [15/Jan/2024:10:30:00 +0000] "GET /index.html HTTP/1.1" 200', '10.0.0.2 - - [15/Jan/2024:10:31:00 +0000] "POST /api HTTP/1.1" 404', 'malformed entry')],
  ['Python named backref (?P=name): matched HTML-style tags', r`<(?P<tag>[a-z][a-z0-9]*)>.*?</(?P=tag)>`, 'i', ex('backreference', 'named-groups'),
    lines('<b>bold</b>', '<em>text</em>', '<b>mismatch</i>', '<p>unclosed')],
  ['Verbose mode (?x): readable email validator', r`(?x)
  ^[\w.+-]+      # user name
  @              # at sign
  [\w-]+         # domain label
  (\.[\w-]+)+$   # dot-separated rest`, 'm', ex('verbose', 'validation'),
    lines('alice@example.com', 'bob@mail.example.org', 'no-at-sign.example.com', 'trailing@dot.')],
  ['\\Z anchor: validate identifier with no trailing newline', r`^[A-Za-z_][A-Za-z0-9_]*\Z`, '', ex('anchors', 'identifier'),
    lines('valid_name')],
];

const javaRows: Row[] = [
  ['Possessive quantifier *+: identifier without backtracking', r`\b[A-Za-z_][A-Za-z0-9_]*+\b`, '', ex('possessive', 'identifier'),
    lines('userName', '_private1', '9lives', 'snake_case_id')],
  ['\\Q…\\E literal block: parse a stack trace line', '\\Q\tat \\E([\\w$.]+)\\(([\\w.]+):(\\d+)\\)', '', ex('literal-escape', 'stack-trace'),
    lines('\tat com.example.App.main(App.java:42)', '\tat org.lib.Util$Inner.run(Util.java:7)', 'Exception in thread "main"')],
  ['Atomic group (?>…): efficient property parser', r`^(?>[\w.]+)\s*=\s*(.*)$`, 'm', ex('atomic', 'config'),
    lines('server.port = 8080', 'app.name=demo', '# comment', '= no key')],
  ['Scoped (?i:…): case-insensitive log level only', r`\[(?i:info|warn|error)\] [A-Z].*`, '', ex('inline-flags', 'log'),
    lines('[INFO] Started', '[Warn] Low memory', '[error] lower-case message', '[DEBUG] Ignored')],
];

const csharpRows: Row[] = [
  ['Balanced groups: match balanced parentheses', r`\((?>[^()]+|\((?<depth>)|\)(?<-depth>))*(?(depth)(?!))\)`, 'g', ex('balancing-groups', 'nesting'),
    lines('(a + (b * c))', '((x))', '(unbalanced', 'f(g(h(1)))')],
  ['Character class subtraction: consonant runs only', r`[a-z-[aeiou]]+`, 'gi', ex('class-subtraction', 'text'),
    lines('strength', 'rhythm', 'aeiou', 'Crypts')],
  ['Conditional (?(group)yes|no): protocol-aware URL', r`^(https://)?(?(1)[\w.-]+\.secure\.example|[\w.-]+\.example)\.com$`, 'gm', ex('conditional', 'url'),
    lines('https://api.secure.example.com', 'www.example.com', 'https://www.example.com', 'api.secure.example.com')],
  ['Named group + ${name} substitution-ready: key=value', r`(?<key>\w+)=(?<value>[^;\s]+)`, 'g', ex('named-groups', 'substitution'),
    lines('host=localhost;port=5432;user=admin', 'flag=', '=orphan')],
];

const rubyRows: Row[] = [
  ['\\K keep mark: extract Authorization header value', r`^Authorization:\s*Bearer\s+\K\S+`, 'g', ex('keep-mark', 'http'),
    lines('Authorization: Bearer abc.def.ghi', 'Authorization: Basic dXNlcjpwYXNz', 'Content-Type: text/plain')],
  ['Named groups + \\k<name>: 4-letter palindrome', r`\b(?<a>\w)(?<b>\w)\k<b>\k<a>\b`, 'gi', ex('named-groups', 'backreference'),
    lines('abba', 'noon', 'deed', 'abcd', 'Otto')],
  ['Possessive ++ : faster hex color match', r`#\h++\b`, 'g', ex('possessive', 'css'),
    lines('#ff8800', '#ABC', 'color: #123456;', '#xyz')],
  ['Atomic group (?>…): efficient JSON-like value match', r`"(?>[^"\\]+|\\.)*"`, 'g', ex('atomic', 'json'),
    lines('{"name": "Ada", "quote": "say \\"hi\\""}', '"unterminated', "'single'")],
];

const phpRows: Row[] = [
  ['Recursive (?R): balanced curly braces', r`\{(?:[^{}]++|(?R))*\}`, 'g', ex('recursion', 'nesting'),
    lines('{a {b {c}} d}', '{}', '{unbalanced', 'no braces')],
  ['(?(DEFINE)…) + (?&name): IPv4 with reusable octet', r`(?(DEFINE)(?<octet>25[0-5]|2[0-4]\d|1?\d?\d))\b(?&octet)(?:\.(?&octet)){3}\b`, 'g', ex('define', 'subroutine', 'network'),
    lines('192.168.0.1', '255.255.255.255', '300.1.1.1', '1.2.3')],
  ['Lookahead conditional: protocol-specific URL branch', r`^(?(?=https)https://[\w.-]+:443|http://[\w.-]+:80)$`, 'gm', ex('conditional', 'lookahead', 'url'),
    lines('https://example.com:443', 'http://example.com:80', 'https://example.com:80', 'http://example.com:443')],
  // [^/]+ also takes line breaks: a last line without a slash would join the line before it.
  ['\\K keep mark: extract filename from path', r`^.*/\K[^/]+$`, 'gm', ex('keep-mark', 'paths'),
    lines('file-without-folder', '/var/www/html/index.php', 'src/lib/util.js')],
];

const perlRows: Row[] = [
  ['Branch reset (?|…|…): same group #s for two date formats', r`(?|(\d{4})-(\d{2})-(\d{2})|(\d{2})/(\d{2})/(\d{4}))`, 'g', ex('branch-reset', 'date'),
    lines('2024-01-15', '15/01/2024', '2024.01.15')],
  ['Recursive (?&name): nested arithmetic parens', r`(?<expr>\((?:[^()]++|(?&expr))*\))`, 'g', ex('recursion', 'named-groups'),
    lines('(1 + (2 * (3 - 4)))', '((a)(b))', '(open only')],
  ['Atomic (?>…): efficient hostname match', r`\b(?>[a-z0-9-]+\.)+[a-z]{2,}\b`, 'gi', ex('atomic', 'network'),
    lines('mail.example.com', 'localhost', 'sub.domain.example.org', 'bad_host.example')],
  ['\\K keep mark: extract version after label', r`version:\s*\K\d+(?:\.\d+)*`, 'gi', ex('keep-mark', 'versions'),
    lines('version: 1.2.3', 'Version:10.0', 'ver 2.0', 'version: beta')],
];

const rustRows: Row[] = [
  ['Inline (?i) Rust: case-insensitive HTTP method', r`(?i)^(get|post|put|patch|delete)\b`, 'm', ex('inline-flags', 'http'),
    lines('GET /index.html', 'post /api/items', 'Delete /users/1', 'FETCH /nothing')],
  ['Verbose (?x): self-documenting hex color', r`(?x)
  \#                  # leading hash
  ([0-9a-fA-F]{2})    # red
  ([0-9a-fA-F]{2})    # green
  ([0-9a-fA-F]{2})    # blue`, 'g', ex('verbose', 'css'),
    lines('#ff8800', '#00FF7f', '#abc', '#zzzzzz')],
  ['Unicode property \\p{Han}: detect CJK runs', r`\p{Han}+`, 'g', ex('unicode', 'cjk'),
    lines('Hello 世界', '漢字 and kana かな', 'plain ASCII')],
  ['Negative inline (?-u): ASCII-only word boundary', r`(?-u:\b)[a-z]+(?-u:\b)`, 'g', ex('inline-flags', 'word-boundary'),
    lines('plain words here', 'café au lait', 'naïve')],
];

const dartRows: Row[] = [
  ['Unicode property \\p{L}: letters across scripts (unicode: true)', r`\p{L}+`, 'gu', ex('unicode', 'dart2.4+'),
    lines('Hello', 'Привет', 'こんにちは', '12345 !!!')],
  ['Named groups (?<name>): Dart port of V8 Irregexp', r`(?<year>\d{4})-(?<month>\d{2})-(?<day>\d{2})`, 'g', ex('named-groups', 'date'),
    lines('Released 2023-05-10', '2024-01-15', '15-01-2024')],
  ['Lookbehind: price in a Dart shopping app', r`(?<=\$)\d+(?:\.\d{2})?`, 'g', ex('lookbehind', 'finance'),
    lines('Coffee \$3.50', 'Bagel \$2', 'Tea 4.00')],
  ['dotAll (s flag): multi-line HTML block extraction', r`<section>(.*?)</section>`, 'gs', ex('dotall', 'html'),
    lines('<section>', '  <h1>Title</h1>', '</section>', '<div>not a section</div>')],
  ['Flutter widget import line', r`^import 'package:flutter/([\w/]+)\.dart';`, 'gm', ex('flutter', 'imports'),
    lines("import 'package:flutter/material.dart';", "import 'package:flutter/widgets.dart';", "import 'dart:async';")],
  ['Nullable type suffix: T? in Dart 3 signatures', r`\b[A-Z]\w*(?:<[^<>]+>)?\?(?=\s+\w)`, 'g', ex('types', 'null-safety'),
    lines('String? name;', 'List<int>? values = null;', 'int count = 0;', 'Map<String, dynamic>? json;')],
  ['pub.dev version constraint (caret or range)', r`^\s*[a-z_][a-z0-9_]*:\s*(\^\d+\.\d+\.\d+|">=\d+\.\d+\.\d+ <\d+\.\d+\.\d+")\s*$`, 'gm', ex('pubspec', 'versions'),
    lines('  http: ^1.2.0', '  path: ">=1.8.0 <2.0.0"', '  flutter:', '  meta: any')],
  ["Dart raw string (r'') detector", r`\br(['"])(?:(?!\1).)*\1`, 'g', ex('strings', 'raw'),
    lines(`final re = RegExp(r'\\d+');`, `var p = r"C:\\path";`, `var s = 'not raw';`)],
];

const mysqlRows: Row[] = [
  ['REGEXP_LIKE: match email with MySQL 8+ ICU regex', r`^[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}$`, 'm', ex('regexp-like', 'validation'),
    lines('alice@example.com', 'bob@mail.example.org', 'not-an-email', 'x@y')],
  ['REGEXP_SUBSTR with greedy quantifier: first digit run', r`[0-9]+`, '', ex('regexp-substr', 'number'),
    lines('Order 12345 shipped on day 7')],
  ['Case-insensitive collation default: same as /i', r`^error`, 'im', ex('collation', 'case'),
    lines('ERROR: disk full', 'Error: timeout', 'warning: low memory')],
  ['Word boundary \\b (ICU syntax, not POSIX [[:<:]])', r`\bcat\b`, 'g', ex('word-boundary', 'icu'),
    lines('the cat sat', 'concatenate', 'cat', 'bobcat')],
  ['Phone number WHERE REGEXP filter', r`^\+?[0-9]{1,3}[- ]?[0-9]{3}[- ]?[0-9]{3}[- ]?[0-9]{4}$`, 'm', ex('filter', 'phone'),
    lines('+1 555 123 4567', '555-123-4567', '12345', 'phone: unknown')],
  ['Column name validator (snake_case identifier)', r`^[a-z][a-z0-9]*(_[a-z0-9]+)*$`, 'm', ex('identifier', 'validation'),
    lines('user_id', 'created_at', 'CamelCase', '_leading', 'double__underscore')],
  ['JSON array element extraction', r`"([^"\\]*(?:\\.[^"\\]*)*)"`, 'g', ex('json', 'regexp-substr'),
    lines('["red", "green", "blue"]', '[1, 2, 3]', '["with \\"quote\\""]')],
  ['MySQL log timestamp (default format)', r`^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{6}Z`, 'gm', ex('log', 'date'),
    lines('2024-01-15T10:30:00.123456Z 0 [System] [MY-010116] [Server] starting', '2024-01-15 10:30:00 not the default format')],
];

const postgresRows: Row[] = [
  ['Spencer ARE word boundary [[:<:]]/[[:>:]]', r`[[:<:]]data[[:>:]]`, 'g', ex('word-boundary', 'posix'),
    lines('big data here', 'database', 'data', 'metadata')],
  ['Embedded (?n) newline-sensitive mode', r`(?n)^ERROR.*$`, 'g', ex('embedded-options', 'log'),
    lines('INFO started', 'ERROR disk full', 'ERROR timeout', 'WARN slow')],
  ['Expanded (?x) mode: readable date matcher', r`(?x)
  (\d{4})   # year
  -
  (\d{2})   # month
  -
  (\d{2})   # day`, 'g', ex('expanded', 'date'),
    lines('2024-01-15', 'born 1999-12-31', '15/01/2024')],
  ['\\y word boundary (ARE shortcut)', r`\yselect\y`, 'gi', ex('word-boundary', 'sql'),
    lines('SELECT * FROM t', 'selection', 'preselect', 'select 1')],
  // PostgreSQL has no m flag (loading drops it): ^ and $ anchor the whole
  // text, as for one column value, so the sample is one value.
  ['UUID v4 validation (for WHERE col ~ ...)', r`^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$`, 'im', ex('uuid', 'validation'),
    'F47AC10B-58CC-4372-A567-0E02B2C3D479'],
  ["regexp_matches 'g' flag: extract all tags", r`#(\w+)`, 'g', ex('regexp-matches', 'social'),
    lines('Loving #postgres and #sql today', 'no tags here', '#one#two')],
  ['Spencer \\A / \\Z anchors: exact-length hex color', r`\A#[0-9a-fA-F]{6}\Z`, '', ex('anchors', 'css'),
    lines('#1e90ff')],
  // n: the negated class stops at line ends, so each line is sanitised alone.
  ['POSIX class [[:alnum:]]: sanitise identifier', r`[^[:alnum:]_]+`, 'gn', ex('posix', 'sanitise'),
    lines('user name!', 'order-id#42', 'already_clean')],
];

// The shell flavour is evaluated with ERE-style syntax (PCRE2 in process),
// so the examples are written that way; names say how BRE spells the same
// (a BRE spelling such as \(…\), \| or \< would not match there). The
// flavour has no m flag either: the whole sample is one subject, so ^ and $
// anchor its start and end, and a pattern that must not run across lines
// gets a sample whose matching line comes last or stands alone.
const shellRows: Row[] = [
  ['Grouping (…): extract filename (BRE writes \\(…\\))', r`.*/([^/]*)$`, 'E', ex('bre', 'paths'),
    lines('nofolder', '/usr/local/bin/script.sh')],
  ['POSIX [[:alpha:]]: letters only, locale-aware', r`[[:alpha:]]+`, 'g', ex('posix', 'letters'),
    lines('hello world', 'abc123def', 'café', '12345')],
  ['Alternation |: cat vs dog match (BRE writes \\|)', r`cat|dog`, 'gE', ex('bre', 'alternation'),
    lines('my cat', 'a dog barks', 'a bird sings', 'catalog')],
  ['Word boundaries \\b: whole word (GNU grep also has \\< and \\>)', r`\bthe\b`, 'gE', ex('gnu', 'word-boundary'),
    lines('the end', 'other', 'breathe', 'in the middle')],
  ['Apache / nginx common-log line split', r`^(\S+) \S+ \S+ \[([^]]+)\] "([A-Z]+) ([^ "]+)[^"]*" ([0-9]{3}) ([0-9]+|-)`, 'Em', ex('log', 'ere'),
    lines('10.1.1.1 - bob [15/Jan/2024:10:31:00 +0000] "POST /login HTTP/1.1" 302 -', 'not a log line')],
  ["Quoted-string sed replace: swap single → double quotes", r`'([^']*)'`, 'g', ex('sed', 'quotes'),
    lines("echo 'hello'", "name='world' greeting='hi'", 'no quotes')],
  ['awk field separator: CSV field (no embedded commas)', r`[^,]+`, 'gE', ex('awk', 'csv'),
    'bob,,paris,30'],
  ['find-compatible hidden-file filter (ERE)', r`(^|/)\.[^/]+$`, 'gE', ex('find', 'paths'),
    lines('src/main.c', 'home/user/.config')],
];

export const builtinLibrary: readonly TopFolder[] = [
  { name: 'Common Utilities', flavor: 'javascript', rows: commonUtilities },
  {
    name: 'Flavor Examples',
    rows: [],
    children: [
      { name: 'JavaScript', flavor: 'javascript', rows: javascriptRows },
      { name: 'Python', flavor: 'python', rows: pythonRows },
      { name: 'Java', flavor: 'java', rows: javaRows },
      { name: 'C# / .NET', flavor: 'csharp', rows: csharpRows },
      { name: 'Ruby', flavor: 'ruby', rows: rubyRows },
      { name: 'PHP / PCRE', flavor: 'php', rows: phpRows },
      { name: 'Perl', flavor: 'perl', rows: perlRows },
      { name: 'Rust', flavor: 'rust', rows: rustRows },
      { name: 'Dart', flavor: 'dart', rows: dartRows },
      { name: 'MySQL', flavor: 'mysql', rows: mysqlRows },
      { name: 'PostgreSQL', flavor: 'postgresql', rows: postgresRows },
      { name: 'Shell (grep / sed / awk)', flavor: 'shell', rows: shellRows },
    ],
  },
];

export interface BuiltinSet {
  folders: LibraryFolder[];
  patterns: SavedPattern[];
}

/** The built-in folders and patterns; `now` is taken once per store. */
export function buildBuiltinLibrary(now: number): BuiltinSet {
  let counter = 0;
  const folders: LibraryFolder[] = [];
  const patterns: SavedPattern[] = [];
  const addRows = (rows: Row[], flavor: string, folderId: string): void => {
    for (const [name, pattern, flags, tags, testText] of rows) {
      counter += 1;
      patterns.push({
        id: `default_p_${counter}`, name, pattern, flags: [...flags], flavor, testText,
        createdAt: now - 1000 * counter, folderId, tags: [...tags],
      });
    }
  };
  for (const top of builtinLibrary) {
    counter += 1;
    const topId = `default_f_${counter}`;
    folders.push({ id: topId, name: top.name, parentId: null });
    addRows(top.rows, top.flavor ?? 'javascript', topId);
    for (const child of top.children ?? []) {
      counter += 1;
      const childId = `default_f_${counter}`;
      folders.push({ id: childId, name: child.name, parentId: topId });
      addRows(child.rows, child.flavor, childId);
    }
  }
  return { folders, patterns };
}
