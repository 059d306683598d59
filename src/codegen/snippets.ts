// Ready-to-paste code that uses the current pattern, for 21 languages.
//
// Each language has a match and a replace template. The pattern goes in as
// the pattern field shows it, quoted for the target's string syntax, and the
// flag letters become that language's options. Where a plain rule would
// give code the target refuses or misreads (string interpolation of "$" or
// "#{", a raw string that cannot hold its quote, a string literal that eats
// backslashes), the quoting here is the one the target needs.
import { FLAVOR_ORDER, type FlavorId } from '../model/flavors';
import { renderReplacement, replacementSyntaxName, type ReplaceBlock } from '../model/replacement';

export interface Snippet {
  language: FlavorId;
  label: string;
  code: string;
}

export type SnippetMode = 'match' | 'replace';

const LABELS: Record<FlavorId, string> = {
  javascript: 'JavaScript', typescript: 'TypeScript', python: 'Python', java: 'Java', csharp: 'C#', php: 'PHP',
  go: 'Go', rust: 'Rust', swift: 'Swift', kotlin: 'Kotlin', ruby: 'Ruby', postgresql: 'PostgreSQL', mysql: 'MySQL',
  shell: 'Shell (grep/sed/awk)', r: 'R', dart: 'Dart', scala: 'Scala', perl: 'Perl', elixir: 'Elixir',
  groovy: 'Groovy', clojure: 'Clojure',
};

export function snippetLabel(language: FlavorId, mode: SnippetMode): string {
  return language === 'shell' && mode === 'replace' ? 'Shell (sed/awk)' : LABELS[language];
}

// ---- quoting ---------------------------------------------------------------

function escapeCommon(text: string): string {
  return text.replace(/\\/g, '\\\\').replace(/\n/g, '\\n').replace(/\t/g, '\\t').replace(/\r/g, '\\r');
}

/** A double-quoted string body. */
export function doubleQuoted(text: string): string {
  return escapeCommon(text).replace(/"/g, '\\"');
}

/** A single-quoted string body. */
export function singleQuoted(text: string): string {
  return escapeCommon(text).replace(/'/g, "\\'");
}

/** PHP's and Ruby's single quotes: only backslash and quote are special. */
export function backslashSingleQuoted(text: string): string {
  return text.replace(/\\/g, '\\\\').replace(/'/g, "\\'");
}

/** A pattern between slashes: an escaped pair stays as it is, a bare "/" gets a backslash. */
export function slashEscaped(pattern: string): string {
  return escapeBare(pattern, '/');
}

/** Every `quote` that is not already part of a backslash pair gets a backslash. */
function escapeBare(text: string, quote: string): string {
  return byPairs(text, (c) => (c === quote ? '\\' + c : c));
}

/**
 * Walks a pattern by backslash pairs: `pair` gets each "\\x" (the escape
 * stays as the regex wrote it), `bare` every other character.
 */
function byPairs(
  text: string,
  bare: (c: string, next: string | undefined, rest: string) => string,
  pair = (p: string) => p,
): string {
  let out = '';
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '\\' && i + 1 < text.length) {
      out += pair(c + text[i + 1]);
      i++;
    } else {
      out += bare(c, text[i + 1], text.slice(i));
    }
  }
  return out;
}

/** An odd run of backslashes at the end escapes whatever closes the literal after it. */
function endsInLoneBackslash(text: string): boolean {
  const run = text.length - text.replace(/\\+$/, '').length;
  return run % 2 === 1;
}

const LINE_BREAK_ESCAPES: Record<string, string> = { '\n': '\\n', '\r': '\\r', '\u2028': '\\u2028', '\u2029': '\\u2029' };

/**
 * A regex literal body between `delimiter`s: bare delimiters get a backslash
 * and line breaks become their escapes, an escaped line break included (in a
 * regex "\\n" and an escaped line feed both stand for the line feed).
 */
function delimitedRegex(pattern: string, delimiter = '/'): string {
  const lineBreak = (c: string) => LINE_BREAK_ESCAPES[c];
  return byPairs(
    pattern,
    (c) => (c === delimiter ? '\\' + c : lineBreak(c) ?? c),
    (p) => (lineBreak(p[1]) ?? p),
  );
}

/** Rust's raw string with as few hash signs as the pattern allows. */
export function rustRawString(pattern: string): string {
  // A raw string may not hold a carriage return: the plain string spells it.
  if (pattern.includes('\r')) return `"${doubleQuoted(pattern)}"`;
  if (!pattern.includes('"')) return `r"${pattern}"`;
  let k = 1;
  while (pattern.includes('"' + '#'.repeat(k))) k++;
  const hashes = '#'.repeat(k);
  return `r${hashes}"${pattern}"${hashes}`;
}

function inlinePrefix(flags: readonly string[], letters: string): string {
  const kept = flags.filter((f) => f !== 'g' && letters.includes(f)).join('');
  return kept ? `(?${kept})` : '';
}

function lettersAmong(flags: readonly string[], letters: string): string {
  return flags.filter((f) => f !== 'g' && letters.includes(f)).join('');
}

const hasGlobal = (flags: readonly string[]) => flags.includes('g');

const OPTION_MAPS: Record<string, Record<string, string>> = {
  python: { i: 're.IGNORECASE', m: 're.MULTILINE', s: 're.DOTALL', x: 're.VERBOSE' },
  java: { i: 'Pattern.CASE_INSENSITIVE', m: 'Pattern.MULTILINE', s: 'Pattern.DOTALL', x: 'Pattern.COMMENTS' },
  csharp: {
    i: 'RegexOptions.IgnoreCase', m: 'RegexOptions.Multiline', s: 'RegexOptions.Singleline',
    x: 'RegexOptions.IgnorePatternWhitespace',
  },
  swift: { i: '.caseInsensitive', m: '.anchorsMatchLines', s: '.dotMatchesLineSeparators', x: '.allowCommentsAndWhitespace' },
  kotlin: { i: 'RegexOption.IGNORE_CASE', m: 'RegexOption.MULTILINE', s: 'RegexOption.DOT_MATCHES_ALL' },
  dart: { i: 'caseSensitive: false', m: 'multiLine: true', s: 'dotAll: true', u: 'unicode: true' },
};

function mappedOptions(language: string, flags: readonly string[]): string[] {
  const map = OPTION_MAPS[language];
  return flags.filter((f) => f !== 'g' && map[f] !== undefined).map((f) => map[f]);
}

function joinedOptions(language: string, flags: readonly string[]): string {
  return mappedOptions(language, flags).join(' | ');
}

/**
 * Go raw strings cannot hold a backtick and drop carriage returns: close,
 * add the character as a quoted string, reopen.
 */
function goRaw(text: string): string {
  return text.replace(/`/g, '`+"`"+`').replace(/\r/g, '`+"\\r"+`');
}

const sqlQuoted = (text: string) => text.replace(/'/g, "''");
const shellQuoted = (text: string) => text.replace(/'/g, "'\\''");

// sed and awk read a pattern between slashes up to the first bare slash and
// cannot hold a line break there; a slash that ends the pattern early would
// let the rest run as sed commands ("e", "w") or awk code ("system").
// A trailing lone backslash is doubled so it cannot escape the closing slash.
const sedAwkRegex = (pattern: string) =>
  delimitedRegex(endsInLoneBackslash(pattern) ? pattern + '\\' : pattern);

// grep reads a pattern that starts with "-" as an option.
const grepPatternArg = (pattern: string) => `${pattern.startsWith('-') ? '-e ' : ''}'${shellQuoted(pattern)}'`;

/** An awk string whose value is `text` exactly. */
const awkQuoted = (text: string) =>
  text.replace(/\\/g, '\\\\').replace(/"/g, '\\"').replace(/\n/g, '\\n').replace(/\r/g, '\\r');
// Inside Kotlin raw strings and Groovy slashy strings "$name" and "${…}" are
// interpolated; "${'$'}" is the way both spell a plain dollar there.
const dollarBeforeName = (text: string) => text.replace(/\$(?=[A-Za-z_{`])/g, () => "${'$'}");

/** Dart's raw strings have no escape at all, so a quote picks the other quote or a plain string. */
function dartPattern(pattern: string): string {
  const singleLine = !/[\n\r]/.test(pattern);
  if (singleLine && !pattern.includes("'")) return `r'${pattern}'`;
  if (singleLine && !pattern.includes('"')) return `r"${pattern}"`;
  return `'${singleQuoted(pattern).replace(/\$/g, '\\$')}'`;
}

// ---- templates ---------------------------------------------------------------

type MatchTemplate = (pattern: string, flags: readonly string[]) => string[];
type ReplaceTemplate = (pattern: string, flags: readonly string[], replacement: string) => string[];

// "/*" would open a comment, "//" is one, and a trailing lone backslash
// would escape the closing slash: such patterns go through the constructor.
function jsLiteral(p: string, flags: readonly string[]): string {
  if (p === '' || p.startsWith('*') || endsInLoneBackslash(p)) return `new RegExp('${singleQuoted(p)}', '${flags.join('')}')`;
  return `/${delimitedRegex(p)}/${flags.join('')}`;
}

/**
 * Python's raw string keeps a pattern as written; a backslash already in
 * front of a quote protects it, so only bare quotes get one. A raw string
 * cannot end in a lone backslash or hold a line break: such text is spelt
 * as an ordinary string.
 */
function pythonString(text: string): string {
  if (/[\n\r]/.test(text) || endsInLoneBackslash(text)) return `'${singleQuoted(text)}'`;
  return `r'${escapeBare(text, "'")}'`;
}

/**
 * A replacement template keeps the backslash of "\'" in its output, so a
 * quote in it cannot be escaped inside a raw string: the other quote or an
 * ordinary string holds it.
 */
function pythonTemplate(text: string): string {
  if (/[\n\r]/.test(text) || endsInLoneBackslash(text)) return `'${singleQuoted(text)}'`;
  if (!text.includes("'")) return `r'${text}'`;
  if (!text.includes('"')) return `r"${text}"`;
  return `'${singleQuoted(text)}'`;
}

const MATCH: Record<FlavorId, MatchTemplate> = {
  javascript: (p, f) => [`const regex = ${jsLiteral(p, f)};`, 'const matches = text.match(regex);'],
  typescript: (p, f) => [
    `const regex: RegExp = ${jsLiteral(p, f)};`,
    'const matches: RegExpMatchArray | null = text.match(regex);',
  ],
  python: (p, f) => {
    const opts = joinedOptions('python', f);
    return [
      'import re',
      '',
      `pattern = re.compile(${pythonString(p)} ${opts ? `, ${opts}` : ''})`,
      hasGlobal(f) ? 'matches = pattern.findall(text)' : 'matches = pattern.search(text)',
    ];
  },
  java: (p, f) => [
    'import java.util.regex.*;',
    '',
    `Pattern pattern = Pattern.compile("${doubleQuoted(p)}"${optionArg('java', f)});`,
    'Matcher matcher = pattern.matcher(text);',
    'while (matcher.find()) {',
    '    System.out.println(matcher.group());',
    '}',
  ],
  csharp: (p, f) => [
    'using System.Text.RegularExpressions;',
    '',
    `var regex = new Regex(@"${p.replace(/"/g, '""')}"${optionArg('csharp', f)});`,
    'var matches = regex.Matches(text);',
    'foreach (Match match in matches)',
    '{',
    '    Console.WriteLine(match.Value);',
    '}',
  ],
  php: (p, f) => [
    '<?php',
    phpPatternLine(p, f),
    'preg_match_all($pattern, $text, $matches);',
    'print_r($matches[0]);',
  ],
  go: (p, f) => [
    'import (',
    '    "fmt"',
    '    "regexp"',
    ')',
    '',
    goCompileLine(p, f),
    'matches := re.FindAllString(text, -1)',
    'for _, m := range matches {',
    '    fmt.Println(m)',
    '}',
  ],
  rust: (p, f) => [
    'use regex::Regex;',
    '',
    `let re = Regex::new(${rustRawString(inlinePrefix(f, 'imsx') + p)}).unwrap();`,
    'for m in re.find_iter(text) {',
    '    println!("{}", m.as_str());',
    '}',
  ],
  swift: (p, f) => [
    ...swiftHead(p, f),
    'let matches = regex.matches(in: text, range: range)',
    'for match in matches {',
    '    if let r = Range(match.range, in: text) {',
    '        print(text[r])',
    '    }',
    '}',
  ],
  kotlin: (p, f) => [kotlinRegexLine(p, f), 'regex.findAll(text).forEach { println(it.value) }'],
  ruby: (p, f) => [`regex = ${rubyRegex(p, f)}`, 'matches = text.scan(regex)', 'puts matches'],
  postgresql: (p, f) => {
    const q = sqlQuoted(inlinePrefix(f, 'inx') + p);
    return [
      '-- Returns matching rows (use ~* for case-insensitive).',
      'SELECT * FROM your_table',
      `WHERE column_name ~ '${q}';`,
      '',
      '-- Extract first match as array (empty array if no match).',
      `SELECT regexp_match(column_name, '${q}') AS first_match`,
      'FROM your_table;',
      '',
      '-- All matches, one row per match.',
      `SELECT regexp_matches(column_name, '${q}', 'g') AS all_matches`,
      'FROM your_table;',
    ];
  },
  mysql: (p, f) => {
    const q = mysqlQuoted(p);
    const letters = lettersAmong(f, 'cimnu');
    return [
      '-- Requires MySQL 8.0.4+ (ICU-backed regex).',
      `SELECT REGEXP_LIKE(column_name, '${q}'${letters ? `, '${letters}'` : ''}) AS matched`,
      'FROM your_table;',
      '',
      // The match type is REGEXP_SUBSTR's fifth argument, after position and occurrence.
      `SELECT REGEXP_SUBSTR(column_name, '${q}'${letters ? `, 1, 1, '${letters}'` : ''}) AS first_match`,
      'FROM your_table;',
    ];
  },
  shell: (p, f) => {
    const q = shellQuoted(sedAwkRegex(p));
    const i = f.includes('i');
    return [
      '# grep (ERE mode, -E).',
      `grep -E${i ? ' -i' : ''} ${grepPatternArg(p)} input.txt`,
      '',
      "# sed (ERE mode, -E). The 'p' command prints matches; 'n' suppresses",
      '# the default behavior of echoing every line.',
      `sed -nE '/${q}/${i ? 'I' : ''}p' input.txt`,
      '',
      '# awk (ERE-ish natively — no -E needed).',
      `awk '/${q}/ { print }' input.txt`,
    ];
  },
  r: (p, f) => [
    rPatternLine(p, f),
    `matches <- regmatches(text, gregexpr(pattern, text, perl = TRUE${f.includes('i') ? ', ignore.case = TRUE' : ''}))`,
    'print(matches)',
  ],
  dart: (p, f) => [
    dartRegexLine(p, f),
    ...(hasGlobal(f)
      ? ['for (final m in regex.allMatches(text)) {', '  print(m.group(0));', '}']
      : ['final match = regex.firstMatch(text);', 'if (match != null) {', '  print(match.group(0));', '}']),
  ],
  scala: (p, f) => [
    'import java.util.regex.Pattern',
    '',
    scalaCompileLine(p, f),
    'val matcher = pattern.matcher(text)',
    'while (matcher.find()) {',
    '  println(matcher.group())',
    '}',
  ],
  perl: (p, f) => [
    ...perlPatternLines(p),
    `my @matches = ($text =~ /${perlRegex(p)}/${perlLetters(f)});`,
    'print join("\\n", @matches);',
  ],
  elixir: (p, f) => [
    elixirCompileLine(p, f),
    'matches = Regex.scan(regex, text, capture: :first)',
    'Enum.each(matches, fn [m] -> IO.puts(m) end)',
  ],
  groovy: (p, f) => [
    'import java.util.regex.Pattern',
    'import java.util.regex.Matcher',
    '',
    groovyPatternLine(p, f),
    'Matcher matcher = text =~ pattern',
    'matcher.each { println it }',
  ],
  clojure: (p, f) => [
    "(require '[clojure.string :as str])",
    '',
    clojureRegexLine(p, f),
    '(doseq [m (re-seq regex text)]',
    '  (println m))',
  ],
};

const REPLACE: Record<FlavorId, ReplaceTemplate> = {
  javascript: (p, f, r) => [`const regex = ${jsLiteral(p, f)};`, `const result = text.replace(regex, '${singleQuoted(r)}');`],
  typescript: (p, f, r) => [
    `const regex: RegExp = ${jsLiteral(p, f)};`,
    `const result: string = text.replace(regex, '${singleQuoted(r)}');`,
  ],
  python: (p, f, r) => {
    const opts = joinedOptions('python', f);
    return [
      'import re',
      '',
      `result = re.sub(${pythonString(p)}, ${pythonTemplate(r)}, text${hasGlobal(f) ? '' : ', count=1'}${opts ? `, flags=${opts}` : ''})`,
    ];
  },
  java: (p, f, r) => [
    'import java.util.regex.*;',
    '',
    `Pattern pattern = Pattern.compile("${doubleQuoted(p)}"${optionArg('java', f)});`,
    `String result = pattern.matcher(text).${hasGlobal(f) ? 'replaceAll' : 'replaceFirst'}("${doubleQuoted(r)}");`,
  ],
  csharp: (p, f, r) => [
    'using System.Text.RegularExpressions;',
    '',
    `var regex = new Regex(@"${p.replace(/"/g, '""')}"${optionArg('csharp', f)});`,
    `var result = regex.Replace(text, "${csharpQuoted(r)}"${hasGlobal(f) ? '' : ', 1'});`,
  ],
  php: (p, f, r) => [
    '<?php',
    phpPatternLine(p, f),
    // "$" would start a variable inside PHP's double quotes.
    // preg_replace replaces every match unless given a limit.
    `$result = preg_replace($pattern, "${doubleQuoted(r).replace(/\$/g, '\\$')}", $text${hasGlobal(f) ? '' : ', 1'});`,
  ],
  go: (p, f, r) => [
    'import "regexp"',
    '',
    goCompileLine(p, f),
    ...(hasGlobal(f)
      ? [`result := re.ReplaceAllString(text, \`${goRaw(r)}\`)`]
      : [
        // Go has no replace-first: expand the template for the first match only.
        'result := text',
        'if loc := re.FindStringSubmatchIndex(text); loc != nil {',
        `    result = text[:loc[0]] + string(re.ExpandString(nil, \`${goRaw(r)}\`, text, loc)) + text[loc[1]:]`,
        '}',
      ]),
  ],
  rust: (p, f, r) => [
    'use regex::Regex;',
    '',
    `let re = Regex::new(${rustRawString(inlinePrefix(f, 'imsx') + p)}).unwrap();`,
    `let result = re.${hasGlobal(f) ? 'replace_all' : 'replace'}(text, "${doubleQuoted(r)}");`,
  ],
  swift: (p, f, r) => [
    ...swiftHead(p, f),
    `let result = regex.stringByReplacingMatches(in: text, range: range, withTemplate: "${swiftQuoted(r)}")`,
    'print(result)',
  ],
  kotlin: (p, f, r) => [
    kotlinRegexLine(p, f),
    `val result = regex.${hasGlobal(f) ? 'replace' : 'replaceFirst'}(text, "${kotlinQuoted(r)}")`,
  ],
  ruby: (p, f, r) => [
    `result = text.${hasGlobal(f) ? 'gsub' : 'sub'}(${rubyRegex(p, f)}, '${backslashSingleQuoted(r)}')`,
  ],
  postgresql: (p, f, r) => [
    hasGlobal(f) ? '-- regexp_replace: replaces all matches.' : '-- regexp_replace: replaces only the first match by default.',
    'UPDATE your_table',
    `SET column_name = regexp_replace(column_name, '${sqlQuoted(inlinePrefix(f, 'inx') + p)}', '${sqlQuoted(r)}'${hasGlobal(f) ? ", 'g'" : ''});`,
  ],
  mysql: (p, f, r) => {
    const letters = lettersAmong(f, 'cimnu');
    const tail = letters ? `, 1, ${hasGlobal(f) ? 0 : 1}, '${letters}'` : '';
    return [
      '-- Requires MySQL 8.0.4+ (ICU-backed regex).',
      'UPDATE your_table',
      `SET column_name = REGEXP_REPLACE(column_name, '${mysqlQuoted(p)}', '${mysqlQuoted(r)}'${tail});`,
    ];
  },
  shell: (p, f, r) => {
    const q = shellQuoted(sedAwkRegex(p));
    // The replacement is already in sed's own syntax, where "&" is the whole
    // match and "\&" a plain "&"; awk's sub and gsub read both so too.
    const sedR = shellQuoted(sedAwkRegex(r));
    const awkR = shellQuoted(awkQuoted(r));
    const g = hasGlobal(f);
    return [
      "# sed in-place replace (GNU sed — BSD/macOS sed needs: sed -i '' ...).",
      `sed -Ei 's/${q}/${sedR}/${g ? 'g' : ''}${f.includes('i') ? 'I' : ''}' input.txt`,
      '',
      g ? '# awk (ERE-ish; gsub for global).' : '# awk (ERE-ish; sub for first match per line).',
      `awk '{ ${g ? 'gsub' : 'sub'}(/${q}/, "${awkR}"); print }' input.txt`,
    ];
  },
  r: (p, f, r) => [
    rPatternLine(p, f),
    `result <- ${hasGlobal(f) ? 'gsub' : 'sub'}(pattern, "${doubleQuoted(r)}", text, perl = TRUE${f.includes('i') ? ', ignore.case = TRUE' : ''})`,
    'print(result)',
  ],
  dart: (p, f, r) => [
    dartRegexLine(p, f),
    // Dart's replaceAll takes the text literally; "$" would start interpolation.
    `final result = text.${hasGlobal(f) ? 'replaceAll' : 'replaceFirst'}(regex, '${singleQuoted(r).replace(/\$/g, '\\$')}');`,
  ],
  scala: (p, f, r) => [
    'import java.util.regex.Pattern',
    '',
    scalaCompileLine(p, f),
    `val result = pattern.matcher(text).${hasGlobal(f) ? 'replaceAll' : 'replaceFirst'}("${doubleQuoted(r)}")`,
  ],
  perl: (p, f, r) => [
    ...perlPatternLines(p),
    `(my $result = $text) =~ s/${perlRegex(p)}/${perlReplacement(r)}/${perlLetters(f)};`,
  ],
  elixir: (p, f, r) => [
    elixirCompileLine(p, f),
    `result = Regex.replace(regex, text, "${elixirQuoted(r)}"${hasGlobal(f) ? '' : ', global: false'})`,
  ],
  groovy: (p, f, r) => [
    // String.replaceAll takes no options: the flags go in front of the pattern.
    `def result = text.${hasGlobal(f) ? 'replaceAll' : 'replaceFirst'}("${groovyQuoted(inlinePrefix(f, 'imsx') + p)}", "${groovyQuoted(r)}")`,
  ],
  clojure: (p, f, r) => [
    "(require '[clojure.string :as str])",
    '',
    clojureRegexLine(p, f),
    `(def result (${hasGlobal(f) ? 'str/replace' : 'str/replace-first'} text regex "${doubleQuoted(r)}"))`,
  ],
};

// ---- shared lines ------------------------------------------------------------

function optionArg(language: string, flags: readonly string[]): string {
  const opts = joinedOptions(language, flags);
  return opts ? `, ${opts}` : '';
}

function phpPatternLine(p: string, f: readonly string[]): string {
  return `$pattern = '/${backslashSingleQuoted(slashEscaped(p))}/${lettersAmong(f, 'imsx')}';`;
}

function goCompileLine(p: string, f: readonly string[]): string {
  return `re := regexp.MustCompile(\`${goRaw(inlinePrefix(f, 'ims') + p)}\`)`;
}

// Swift refuses control characters written as they are inside a string.
const swiftQuoted = (text: string) =>
  doubleQuoted(text).replace(/[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]/g, (c) => `\\u{${c.charCodeAt(0).toString(16)}}`);

function swiftHead(p: string, f: readonly string[]): string[] {
  const opts = mappedOptions('swift', f);
  return [
    'import Foundation',
    '',
    `let pattern = "${swiftQuoted(p)}"`,
    `let regex = try! NSRegularExpression(pattern: pattern${opts.length ? `, options: [${opts.join(', ')}]` : ''})`,
    'let range = NSRange(text.startIndex..., in: text)',
  ];
}

// Kotlin's plain strings read "$" as a template too; "\$" is their plain dollar.
const kotlinQuoted = (text: string) => doubleQuoted(text).replace(/\$/g, '\\$');

// A raw string has no escape for the """ that would end it and drops
// carriage returns: such a pattern is spelt as a plain string.
function kotlinRegexLine(p: string, f: readonly string[]): string {
  const opts = mappedOptions('kotlin', f);
  const literal = p.includes('"""') || p.includes('\r') ? `"${kotlinQuoted(p)}"` : `"""${dollarBeforeName(p)}"""`;
  return `val regex = Regex(${literal}${opts.length ? `, setOf(${opts.join(', ')})` : ''})`;
}

// MySQL reads C-style escapes in string literals, so a regex backslash must be doubled.
const mysqlQuoted = (text: string) => sqlQuoted(text.replace(/\\/g, '\\\\'));

function rPatternLine(p: string, f: readonly string[]): string {
  return `pattern <- "${doubleQuoted(inlinePrefix(f, 'ms') + p)}"`;
}

function dartRegexLine(p: string, f: readonly string[]): string {
  const opts = mappedOptions('dart', f);
  return `final regex = RegExp(${dartPattern(p)}${opts.length ? `, ${opts.join(', ')}` : ''});`;
}

// The raw interpolator still reads "$": "$$" is its plain dollar. It has no
// escape for the """ that would end it, and Scala turns "\u" followed by hex
// digits into that character before it reads any string: such patterns are
// spelt as a plain string, whose doubled backslashes keep "\u" as written.
function scalaCompileLine(p: string, f: readonly string[]): string {
  const literal = p.includes('"""') || /\\u/.test(p) ? `"${doubleQuoted(p)}"` : `raw"""${p.replace(/\$/g, '$$$$')}"""`;
  return `val pattern = Pattern.compile(${literal}${optionArg('java', f)})`;
}

const perlLetters = (f: readonly string[]) => f.filter((l) => 'gimsx'.includes(l)).join('');

// The replacement is already in Perl's own syntax ("$1", "\$" for a dollar);
// only the delimiter, control characters and "@" (array interpolation) need escaping.
// Perl evaluates what stands between the braces of "$+{…}" or "${…}", so a
// group name that is not a plain word (it comes with the replacement, from
// outside) loses its "$" and stays text.
const PERL_REPLACEMENT_ESCAPES: Record<string, string> = { '/': '\\/', '@': '\\@', '\n': '\\n', '\t': '\\t', '\r': '\\r' };
function perlReplacement(r: string): string {
  return byPairs(r, (c, next, rest) => {
    if (c === '$' && (next === '{' || next === '+') && !/^\$\+?\{\w+\}/.test(rest) && /^\$\+?\{/.test(rest)) return '\\$';
    return PERL_REPLACEMENT_ESCAPES[c] ?? c;
  });
}

// Perl interpolates "$name", "@name" and "@{[ … ]}" in a regex literal and
// runs "(?{ … })" code written there. A pattern held in a single-quoted
// string and interpolated whole does neither (code in it is refused), so a
// pattern with "@", a "$" other than an end anchor, a code block or a
// trailing lone backslash goes through such a string.
function perlNeedsString(p: string): boolean {
  return p.includes('@') || /\$(?![)|]|$)/.test(p) || /\((\?\??|\*)\{/.test(p) || endsInLoneBackslash(p);
}

const perlPatternLines = (p: string) => (perlNeedsString(p) ? [`my $pattern = '${backslashSingleQuoted(p)}';`] : []);
const perlRegex = (p: string) => (perlNeedsString(p) ? '$pattern' : slashEscaped(p));

// Ruby interpolates "#{…}", "#$var" and "#@var" in a regex literal; "\#"
// is a plain "#" there. A trailing lone backslash would escape the closing
// slash, so such a pattern goes through Regexp.new.
const RUBY_OPTIONS: Record<string, string> = { i: 'Regexp::IGNORECASE', m: 'Regexp::MULTILINE', x: 'Regexp::EXTENDED' };
function rubyRegex(p: string, f: readonly string[]): string {
  if (endsInLoneBackslash(p)) {
    const opts = f.filter((l) => RUBY_OPTIONS[l] !== undefined).map((l) => RUBY_OPTIONS[l]);
    return `Regexp.new('${backslashSingleQuoted(p)}'${opts.length ? `, ${opts.join(' | ')}` : ''})`;
  }
  const body = byPairs(p, (c, next) => (c === '/' ? '\\/' : c === '#' && next !== undefined && '{$@'.includes(next) ? '\\#' : c));
  return `/${body}/${lettersAmong(f, 'imx')}`;
}

// C# ends a plain string at any of its line breaks, not only "\n" and "\r".
const csharpQuoted = (text: string) =>
  doubleQuoted(text).replace(/[\u0085\u2028\u2029]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);

// "#{" starts interpolation in Elixir strings.
const elixirQuoted = (text: string) => doubleQuoted(text).replace(/#\{/g, '\\#{');

function elixirCompileLine(p: string, f: readonly string[]): string {
  const letters = lettersAmong(f, 'imsx');
  return `regex = Regex.compile!("${elixirQuoted(p)}"${letters ? `, "${letters}"` : ''})`;
}

// Groovy's double-quoted strings are GStrings: "$" must be escaped.
const groovyQuoted = (text: string) => doubleQuoted(text).replace(/\$/g, '\\$');

// A slashy string cannot be empty ("//" is a comment), cannot start with "*"
// ("/*" opens one), cannot end in a backslash (there "\\" is no escape, so
// any backslash escapes the closing slash), drops carriage returns, and Groovy turns
// "\u" with hex digits into that character (a "/" included) before it reads
// the slashy string; such patterns are spelt as a single-quoted string,
// which Groovy does not interpolate and whose doubled backslashes keep "\u".
function groovyPatternLine(p: string, f: readonly string[]): string {
  if (p === '' || p.startsWith('*') || p.endsWith('\\') || /\\u|\r/.test(p)) {
    return `Pattern pattern = Pattern.compile('${singleQuoted(p)}'${f.includes('i') ? ', Pattern.CASE_INSENSITIVE' : ''})`;
  }
  const slashy = dollarBeforeName(slashEscaped(p));
  return f.includes('i')
    ? `Pattern pattern = Pattern.compile(/${slashy}/, Pattern.CASE_INSENSITIVE)`
    : `Pattern pattern = ~/${slashy}/`;
}

// Clojure's regex literal keeps every backslash pair as written; only a quote
// that is not already part of such a pair would end it. Its reader drops a
// carriage return, which the regex escape "\r" spells. A trailing lone
// backslash would escape the closing quote: re-pattern takes such a pattern.
function clojureRegexLine(p: string, f: readonly string[]): string {
  const full = inlinePrefix(f, 'ims') + p;
  if (endsInLoneBackslash(full)) return `(def regex (re-pattern "${doubleQuoted(full)}"))`;
  const body = byPairs(full, (c) => (c === '"' ? '\\"' : c === '\r' ? '\\r' : c), (pair) => (pair[1] === '\r' ? '\\r' : pair));
  return `(def regex #"${body}")`;
}

// ---- entry points ------------------------------------------------------------

// Each language's replacement is written in the syntax its own library
// expands, from the table the replace routing reads too. The shell flavour's
// field keeps its literals bare; the snippet's tool is sed, which does not.
export function replacementSyntaxOf(language: FlavorId): string {
  return language === 'shell' ? 'sed' : replacementSyntaxName(language);
}

/** Match snippets for every language, in flavour order. */
export function matchSnippets(pattern: string, flags: readonly string[]): Snippet[] {
  return FLAVOR_ORDER.map((language) => ({
    language,
    label: snippetLabel(language, 'match'),
    code: MATCH[language](pattern, flags).join('\n'),
  }));
}

/**
 * Replace snippets for every language, in flavour order. The replacement is
 * written from the blocks in `syntaxOf(language)`'s replacement syntax.
 */
export function replaceSnippets(
  pattern: string,
  flags: readonly string[],
  blocks: readonly ReplaceBlock[],
  syntaxOf: (language: FlavorId) => string = replacementSyntaxOf,
): Snippet[] {
  return FLAVOR_ORDER.map((language) => ({
    language,
    label: snippetLabel(language, 'replace'),
    code: REPLACE[language](pattern, flags, renderReplacement(blocks, syntaxOf(language))).join('\n'),
  }));
}
